#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The test executable started again as a helper process: `<exe> --helper NAME ARGS...`.
namespace sonavo::platform::test {

// Runs a helper mode if argv asks for one; returns its exit code, or -1 for a normal test run.
int runHelper(int argc, char** argv);

// Starts a helper and waits until it has printed its first line (returned in `firstLine`).
std::unique_ptr<QProcess> startHelper(const QStringList& args, QString* firstLine = nullptr);

} // namespace sonavo::platform::test
