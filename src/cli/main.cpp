// sonavo-cli: scripting access to Sonavo's cores (tags, library, playlist, volumes) without a window.
#include "cli_command.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <iostream>
#include <ostream>

namespace sonavo::cli {

namespace {
// A function-local static is constructed on its first call, so the list exists whenever
// registerCommand runs, even during static initialization.
std::vector<Command>& registry()
{
    static std::vector<Command> all;
    return all;
}

void printHelp(std::ostream& out)
{
    out << "usage: sonavo-cli COMMAND [ARGS...]\n"
           "       sonavo-cli COMMAND --help\n"
           "       sonavo-cli --version\n\n"
           "Reads Sonavo's files and devices without a window. Records are printed as JSON,\n"
           "one object per line. Exit codes: 0 success, 1 failure, 2 usage error.\n\n"
           "commands:\n";
    std::vector<const Command*> sorted;
    for (const auto& c : registry())
        sorted.push_back(&c);
    // Help lists the commands alphabetically, whatever order they were registered in.
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->name < b->name; });
    for (const auto* c : sorted)
        out << "  " << c->usage << "\n      " << c->summary << "\n";
}
} // namespace

bool registerCommand(Command command)
{
    // Appends without checking for duplicate names; findCommand then finds the first one
    // registered.
    registry().push_back(std::move(command));
    return true;
}

const std::vector<Command>& commands()
{
    return registry();
}

// The returned pointer points into the registry and stays valid only as long as no further command
// is registered.
const Command* findCommand(const std::string& name)
{
    for (const auto& c : registry())
        if (c.name == name) return &c;
    return nullptr;
}

// Returns nullptr when an application already exists, so the caller owns only an application made
// here. argc and argv are static because QCoreApplication keeps referring to them while it lives.
std::unique_ptr<QCoreApplication> ensureApplication()
{
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "sonavo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

int usageError(const Command& command, std::ostream& err, const std::string& problem)
{
    // An empty problem prints only the usage line. Returning ExitUsage lets callers write return
    // usageError(...).
    if (!problem.empty()) err << "sonavo-cli " << command.name << ": " << problem << "\n";
    err << "usage: sonavo-cli " << command.usage << "\n";
    return ExitUsage;
}

} // namespace sonavo::cli

int main(int argc, char** argv)
{
    using namespace sonavo::cli;
    // Unsyncing the C++ streams from C stdio speeds up writing the many JSON lines.
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        printHelp(std::cerr);
        return ExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--version") {
        std::cout << "sonavo-cli " << SONAVO_VERSION << "\n";
        return ExitOk;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(std::cout);
        return ExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        std::cerr << "sonavo-cli: unknown command '" << name << "'\n";
        printHelp(std::cerr);
        return ExitUsage;
    }
    CommandArgs args(argv + 2, argv + argc);
    // A "--help" anywhere among the arguments shows the command's usage, even where it would be an
    // option's value.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::cout << "usage: sonavo-cli " << command->usage << "\n" << command->summary << "\n";
        return ExitOk;
    }
    // Any std::exception from a command becomes an error message and ExitFailure.
    try {
        const int rc = command->run(args, std::cout, std::cerr);
        std::cout.flush();
        return rc;
    } catch (const std::exception& e) {
        std::cerr << "sonavo-cli " << name << ": " << e.what() << "\n";
        return ExitFailure;
    }
}
