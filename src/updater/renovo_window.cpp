/*
 * Builds and runs the updater window around a TUpdateRun. The constructor creates the controls,
 * tray icon and shortcuts. It then hands the run a TUpdaterUi of callbacks, through which the run
 * sets status and progress, asks questions, starts programs and closes the window. The run's
 * hand-over data restyles the window through ApplyLook. The tray icon's visibility doubles as the
 * hidden state that SetStatusText, HandleMessage and closeEvent consult. A close goes through
 * CancelRequested unless m_closing is set, so the run decides when the window may go.
 */
#include "updater/renovo_window.h"

#include "platform/program_instance.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QSystemTrayIcon>

namespace sonavo::updater {

namespace {
// German buttons replace the standard ones; *yes is true only when a question was asked and Ja was
// clicked, so Escape or closing the box counts as No.
void messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                bool question, bool* yes)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = nullptr;
    QPushButton* ja = nullptr;
    if (question) {
        ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        box.setDefaultButton(ja);
    } else {
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
    }
    box.exec();
    if (yes) *yes = box.clickedButton() == ja && ja;
}
} // namespace

TForm1::TForm1(TRunEnvironment env, SpeakFunction speak, QWidget* parent)
    : QWidget(parent), m_speak(std::move(speak))
{
    setFont(QFont(QStringLiteral("Arial"), 12));
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    m_status->setAccessibleName(QStringLiteral("Status"));
    m_status->setFocusPolicy(Qt::StrongFocus);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setAccessibleName(QStringLiteral("Fortschritt"));
    m_progress->setFocusPolicy(Qt::NoFocus);
    m_minimize = new QPushButton(QStringLiteral("&Minimieren"), this);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_minimize->setDefault(true);
    m_minimize->setAutoDefault(true);
    // Tab runs status line, Minimieren, Abbrechen; the progress bar takes no focus.
    setTabOrder(m_status, m_minimize);
    setTabOrder(m_minimize, m_cancel);
    connect(m_minimize, &QPushButton::clicked, this, &TForm1::HideToTray);
    connect(m_cancel, &QPushButton::clicked, this, &TForm1::CancelRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TForm1::CancelRequested);
    auto* ctrlM = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    connect(ctrlM, &QShortcut::activated, this, &TForm1::HideToTray);
    // Return hides to the tray like the default Minimieren button, also while focus is in the
    // status line.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(enter, &QShortcut::activated, this, &TForm1::HideToTray);

    m_tray = new QSystemTrayIcon(this);
    auto* trayMenu = new QMenu(this);
    trayMenu->addAction(QStringLiteral("Ö&ffnen"), this, &TForm1::ShowFromTray);
    m_tray->setContextMenu(trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
    });

    // Default dialogs. The TUpdaterUi callbacks below call these members when invoked, so a
    // replacement assigned later also reaches the run.
    showInfo = [this](const QString& text) {
        messageBox(this, QMessageBox::Information, windowTitle(), text, false, nullptr);
    };
    askYesNo = [this](const QString& text) {
        bool yes = false;
        messageBox(this, QMessageBox::Question, windowTitle(), text, true, &yes);
        return yes;
    };

    TUpdaterUi ui;
    ui.setStatusText = [this](const QString& t) { SetStatusText(t); };
    // The hint goes to the tray tooltip, so progress stays visible while the window is hidden.
    ui.setProgress = [this](int percent, const QString& hint) {
        m_progress->setValue(percent);
        m_tray->setToolTip(hint);
    };
    ui.showInfo = [this](const QString& t) { showInfo(t); };
    ui.askYesNo = [this](const QString& t) { return askYesNo(t); };
    // Lets the run keep the window responsive during long work, for at most 20 ms per call.
    ui.processEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    ui.showFromTray = [this] { ShowFromTray(); };
    ui.startProgram = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    // Setting m_closing first makes closeEvent accept instead of treating the close as a cancel.
    ui.closeWindow = [this] {
        m_closing = true;
        close();
    };
    m_run = std::make_unique<TUpdateRun>(std::move(env), std::move(ui));
    connect(m_run.get(), &TUpdateRun::handOverLoaded, this, &TForm1::ApplyLook);

    const QString title = m_run->RunTitle();
    setWindowTitle(title);
    // An empty display name keeps Qt from appending the application name to the window title.
    QGuiApplication::setApplicationDisplayName(QString());
    m_tray->setToolTip(title);
    m_tray->setIcon(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_BrowserReload)
                                                        : QApplication::windowIcon());
    // No close button in the title bar; a close from the window manager still arrives in
    // closeEvent.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    SetStatusText(QStringLiteral("Lade Konfigurationsdatei..."));

    m_instance = new platform::ProgramInstance(this);
    m_instance->start(title);
    connect(m_instance, &platform::ProgramInstance::messageReceived, this,
            [this](int message, qint64, qint64, qint64* result) { HandleMessage(message, result); });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // 90 % of the available width and 45 % of its height, centred and fixed: 1920 x 1040 gives
        // 1728 x 468 at offset 96, 286.
        const QSize size(area.width() * 9 / 10, area.height() * 45 / 100);
        setGeometry(QRect(area.topLeft() +
                              QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                          size));
        setFixedSize(size);
    }
    ApplyLook();
}

TForm1::~TForm1() = default;

// Visibility is settled before Start, so the run's first status updates already see the window
// shown or in the tray.
void TForm1::StartRun()
{
    if (m_run->HiddenStart()) {
        HideToTray();
    } else {
        show();
        m_status->setFocus();
    }
    m_run->Start();
}

void TForm1::HandleMessage(int message, qint64* result)
{
    // Restores from the tray when hidden there, otherwise from a minimised or background state.
    // Setting *result to 1 marks the message handled; other messages leave it untouched.
    if (message == platform::WM_PROGRAM_SETFOCUS) {
        if (m_tray->isVisible()) {
            ShowFromTray();
        } else {
            showNormal();
            raise();
            activateWindow();
        }
        *result = 1;
    } else if (message == platform::WM_PROGRAM_CLOSE) {
        // A close request acts as Abbrechen, so a busy run is cancelled rather than cut off.
        CancelRequested();
        *result = 1;
    }
}

void TForm1::SetStatusText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Speaks only changed text, and only while the window is active and not in the tray, so
    // repeated or unseen updates stay silent.
    if (m_speak && isActiveWindow() && !trimmed.isEmpty() && trimmed != m_statusText && !m_tray->isVisible())
        m_speak(trimmed, false);
    m_statusText = trimmed;
    m_status->setText(trimmed);
    m_status->setCursorPosition(0);
    m_status->repaint();
    // Repaints now even while the run works on this thread; user input is not processed here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TForm1::StatusText() const
{
    return m_statusText;
}

void TForm1::HideToTray()
{
    // Without a tray the window is only minimised, so that it stays reachable from the keyboard.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    m_tray->setVisible(true);
    hide();
}

void TForm1::ShowFromTray()
{
    show();
    m_tray->setVisible(false);
    raise();
    activateWindow();
    m_status->setFocus();
}

void TForm1::CancelRequested()
{
    m_run->Cancel();
    // While the run is Busy the window stays open; the run can close it later through the
    // closeWindow callback.
    if (!m_run->Busy) {
        m_closing = true;
        close();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        // Alt+F4 and the window manager's close act as "&Abbrechen".
        event->ignore();
        CancelRequested();
        return;
    }
    // The run learns whether the window was in the tray before the icon is hidden.
    m_run->Close(m_tray->isVisible());
    m_tray->hide();
    event->accept();
    QCoreApplication::quit();
}

void TForm1::ApplyLook()
{
    // Runs once from the constructor and again on every handOverLoaded.
    const THandOver& h = m_run->HandOver;
    QFont f(h.fontName, h.fontSize);
    f.setBold(h.bold);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ColorRefName(h.backColor)));
    p.setColor(QPalette::Base, QColor(ColorRefName(h.backColor)));
    p.setColor(QPalette::WindowText, QColor(ColorRefName(h.textColor)));
    p.setColor(QPalette::Text, QColor(ColorRefName(h.textColor)));
    setPalette(p);
    setAutoFillBackground(true);
    // A new font changes text and button heights, so the controls are placed again.
    LayoutControls();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_closing) LayoutControls();
}

// Sizes follow the font: button height is the line height plus 12, and width fits the longer label
// plus "MM". With line height 20, both widths 150 and a 900 x 400 window, the status line sits at
// 10,20 at 880 x 32, the buttons at y 348 and x 200 and 550, and the 64-high progress bar at y 52
// + (348 - 52 - 64) / 2 = 168.
void TForm1::LayoutControls()
{
    const QFontMetrics fm(font());
    const int buttonHeight = fm.height() + 12;
    const int buttonWidth = std::max(fm.horizontalAdvance(QStringLiteral("MinimierenMM")),
                                     fm.horizontalAdvance(QStringLiteral("AbbrechenMM")));
    const int w = width();
    const int h = height();
    m_status->setGeometry(10, 20, w - 20, buttonHeight);
    const int buttonTop = h - 20 - buttonHeight;
    const int left = (w - 2 * buttonWidth) / 3;
    m_minimize->setGeometry(left, buttonTop, buttonWidth, buttonHeight);
    m_cancel->setGeometry(2 * left + buttonWidth, buttonTop, buttonWidth, buttonHeight);
    const int progressHeight = 2 * buttonHeight;
    const int statusBottom = 20 + buttonHeight;
    m_progress->setGeometry(10, statusBottom + (buttonTop - statusBottom - progressHeight) / 2, w - 20,
                            progressHeight);
}

} // namespace sonavo::updater
