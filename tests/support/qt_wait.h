#pragma once
// Waiting in tests and benchmarks for what the event loop brings.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace sonavo::test {

// Runs the event loop until the condition holds; false when it did not within the limit (a guard
// against a hanging test, not a speed goal).
inline bool WaitUntil(const std::function<bool()>& condition, qint64 limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace sonavo::test
