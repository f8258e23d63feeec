#pragma once
// Driving a modal dialog from a test while the command that opened it waits in its exec.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace sonavo::test {

// Runs `step` on the modal dialog of type T once it is shown.
template <typename T> void OnModalDialog(std::function<void(T&)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
            step(*dlg);
            poll->operator=(nullptr);
        } else {
            QTimer::singleShot(10, qApp, [poll] {
                if (*poll) (*poll)();
            });
        }
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
}

} // namespace sonavo::test
