#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QCoreApplication;

namespace sonavo::cli {

enum ExitCode : int
{
    ExitOk = 0,
    ExitFailure = 1,
    ExitUsage = 2
};

using CommandArgs = std::vector<std::string>;

// One subcommand of sonavo-cli. `run` gets the arguments after the subcommand's name and
// writes records to `out` (JSON lines) and problems to `err`; it returns an ExitCode.
struct Command
{
    std::string name;
    std::string usage;   // for example "tags FILE..."
    std::string summary; // one line for the overview
    std::function<int(const CommandArgs& args, std::ostream& out, std::ostream& err)> run;
};

// Adds a subcommand; returns true so that it can initialise a static flag.
bool registerCommand(Command command);
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

// The application object that worker threads (library jobs) deliver their messages through; null
// when one exists already. Keep it for the command's run.
std::unique_ptr<QCoreApplication> ensureApplication();

// Writes "usage: sonavo-cli <usage>" of a command to `err` and returns ExitUsage.
int usageError(const Command& command, std::ostream& err, const std::string& problem);

} // namespace sonavo::cli

// Registers a subcommand from its own source file: SONAVO_CLI_COMMAND(volumes, {"volumes", ...}).
#define SONAVO_CLI_COMMAND(ident, ...)                                                                       \
    namespace {                                                                                              \
    const bool ident##_cli_registered = ::sonavo::cli::registerCommand(::sonavo::cli::Command __VA_ARGS__);  \
    }
