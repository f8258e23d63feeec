// A tiny program that shows one document in the help window, for the screen reader tests:
//   help_window_program FOLDER FILE
// It ends when the window closes.
#include "dialogs/help_window.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sonavo"));
    if (argc != 3) return 2;
    sonavo::app::THelpLook look;
    look.Font = QFont(QStringLiteral("DejaVu Sans"), 12);
    const auto result = sonavo::app::THelpWindow::ShowDocument(nullptr, QString::fromLocal8Bit(argv[1]),
                                                               QString::fromLocal8Bit(argv[2]), look);
    if (result != sonavo::app::THelpShowResult::Opened) return 1;
    return QApplication::exec();
}
