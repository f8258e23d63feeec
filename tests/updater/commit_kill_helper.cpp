// Stages every file of NEW into INSTALL, deletes the given files with it and commits; kills itself
// with SIGKILL before change number KILLSTEP of the commit (0: never). Prints the number of changes.
//   commit_kill_helper INSTALL NEW KILLSTEP [DELETE...]
#include "updater/install.h"

#include <QDir>
#include <QDirIterator>

#include <csignal>
#include <cstdio>

using namespace sonavo::updater;

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    const QString install = QString::fromLocal8Bit(argv[1]);
    const QString fresh = QString::fromLocal8Bit(argv[2]);
    const int killAt = std::atoi(argv[3]);
    TStagedCopy copy(install);
    int steps = 0;
    copy.SetStepHook([&] {
        if (++steps == killAt) std::raise(SIGKILL);
    });
    QDirIterator it(fresh, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (copy.Stage(path, QDir(fresh).relativeFilePath(path)) != TStagedCopy::Result::Ok) return 3;
    }
    for (int i = 4; i < argc; ++i) {
        if (copy.Remove(QString::fromLocal8Bit(argv[i])) != TStagedCopy::Result::Ok) return 4;
    }
    if (!copy.Commit()) return 5;
    std::printf("%d\n", steps);
    return 0;
}
