// A small window that speaks through the screen reader manager the way the program does: a field name
// when an empty field is entered, a new title after Ctrl+Right and the volume after Alt+Right while the
// playlist has the focus, and queued texts cut by an interrupting one. Run by orca_speech_test.py.
#include "list_selector.h"
#include "speech/field_names.h"
#include "speech/srd_manager.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QWidget>

using sonavo::speech::TSrdManager;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TSrdManager manager;
    manager.Load();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Sonavo Sprachtest"));
    auto* form = new QFormLayout(&window);
    auto* titel = new QLineEdit(QStringLiteral("Titel 1 - Gestoppt"));
    titel->setReadOnly(true);
    titel->setAccessibleName(QStringLiteral("Titelzeile"));
    auto* playlist = new sonavo::app::TListSelector(QStringLiteral("Playlist"));
    playlist->Refill(
        5, [](int row) { return QStringLiteral("Eintrag %1").arg(row + 1); }, 0);
    auto* interpret = new QLineEdit;
    auto* volume = new QSlider(Qt::Horizontal);
    volume->setRange(0, 100);
    volume->setValue(50);
    form->addRow(QStringLiteral("Titel"), titel);
    form->addRow(QStringLiteral("Playlist"), playlist);
    form->addRow(QStringLiteral("Interpret"), interpret);
    form->addRow(QStringLiteral("Playlist-Lautstärke"), volume);
    sonavo::speech::SpeakNameOnFocus(interpret, QStringLiteral("Interpret"), manager);

    int current = 1;
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), &window);
    QObject::connect(next, &QShortcut::activated, [&] {
        current = current % 5 + 1;
        titel->setText(QStringLiteral("Titel %1 - Spielt ab").arg(current));
        manager.Output(titel->text(), false);
    });
    auto* louder = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), &window);
    QObject::connect(louder, &QShortcut::activated, [&] {
        volume->setValue(volume->value() + 1);
        manager.Output(QStringLiteral("Playlist %1 %").arg(volume->value()), false);
    });
    // Five queued texts, then after a moment one more: interrupting (F5) or not (F6). Sent by timers,
    // because Orca cuts its own speech at every key.
    auto queueThen = [&](bool interrupt) {
        for (int i = 1; i <= 5; ++i)
            manager.Output(QStringLiteral("Satz %1 von fünf").arg(i), false);
        QTimer::singleShot(1500, &window, [&manager, interrupt] {
            manager.Output(interrupt ? QStringLiteral("Abbruch") : QStringLiteral("Hinten angestellt"),
                           interrupt);
        });
    };
    auto* cut = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    QObject::connect(cut, &QShortcut::activated, [&] { queueThen(true); });
    auto* queued = new QShortcut(QKeySequence(Qt::Key_F6), &window);
    QObject::connect(queued, &QShortcut::activated, [&] { queueThen(false); });

    window.show();
    playlist->setFocus();
    return QApplication::exec();
}
