#pragma once
// After a dialog or box closes, the window that opened it is active again with the focus where it
// was. Under a window manager the activation sometimes went nowhere: the window stayed inactive,
// the screen reader fell silent and Ctrl shortcuts did nothing until Alt+Tab.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace sonavo::app {

class TWindowReturn : public QObject
{
    Q_OBJECT
public:
    // Watches every dialog of the application; MAIN is the window that takes the activation back
    // when a closed one had no other opener.
    explicit TWindowReturn(QWidget* main);
    ~TWindowReturn() override;

    // The window that the closed dialog belongs to is activated again when nothing of the
    // application is active; its focus goes back to the control that had it before.
    void GiveBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FMain;
    QPointer<QWidget> FOpener; // the window the last closed dialog belonged to
    QPointer<QWidget> FFocus;  // the main window's control that had the focus when a dialog opened
    QElapsedTimer FClosedAt;   // since the close; the window manager answers within this while
};

} // namespace sonavo::app
