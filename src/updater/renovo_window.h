#pragma once

#include "updater/update_run.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

namespace sonavo::platform {
class ProgramInstance;
}

namespace sonavo::updater {

// The updater's one window: status line, progress bar, "&Minimieren" and "&Abbrechen", tray icon.
// Every status line goes to the screen reader through `speak` (text, interrupt).
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    using SpeakFunction = std::function<void(const QString& text, bool interrupt)>;

    TForm1(TRunEnvironment env, SpeakFunction speak, QWidget* parent = nullptr);
    ~TForm1() override;

    TUpdateRun& Run() { return *m_run; }
    // Shows the window (unless /M) and starts the run.
    void StartRun();

    void SetStatusText(const QString& text);
    QString StatusText() const;
    void HideToTray();
    void ShowFromTray();

    // Message boxes; tests may replace them.
    std::function<void(const QString&)> showInfo;
    std::function<bool(const QString&)> askYesNo;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CancelRequested();
    void ApplyLook();
    void LayoutControls();
    void HandleMessage(int message, qint64* result);

    SpeakFunction m_speak;
    std::unique_ptr<TUpdateRun> m_run;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_minimize = nullptr;
    QPushButton* m_cancel = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    platform::ProgramInstance* m_instance = nullptr;
    QString m_statusText;
    bool m_closing = false;
};

} // namespace sonavo::updater
