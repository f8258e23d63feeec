// sonavo-cli volumes: the connected volumes as the program sees them (its drives).
#include "cli_command.h"

#include "platform/volumes.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace {

// Each option takes a value that replaces one of VolumeSystem's paths, so the listing can be run
// against another mount table, sysfs tree or udev link folder. Without options, the system's
// defaults are used.
int runVolumes(const sonavo::cli::CommandArgs& args, std::ostream& out, std::ostream& err)
{
    using namespace sonavo::platform;
    const sonavo::cli::Command& self = *sonavo::cli::findCommand("volumes");
    VolumeSystem system;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Any argument that is not one of the three options, a bare word included, is a usage
        // error.
        if (option != "--mountinfo" && option != "--sysfs" && option != "--dev-disk")
            return sonavo::cli::usageError(self, err, "unknown argument '" + option + "'");
        if (i + 1 >= args.size()) return sonavo::cli::usageError(self, err, option + " needs a value");
        const QString value = QString::fromStdString(args[++i]);
        if (option == "--mountinfo")
            system.mountInfoPath = value;
        else if (option == "--sysfs")
            system.sysRoot = value;
        else
            system.devDiskRoot = value;
    }
    // An empty result means the mount table could not be read; the error names the path that was
    // tried.
    const auto volumes = connectedVolumes(system);
    if (!volumes) {
        err << "sonavo-cli volumes: cannot read the mount table " << system.mountInfoPath.toStdString()
            << "\n";
        return sonavo::cli::ExitFailure;
    }
    for (const Volume& v : *volumes) {
        // ready is checked against the volume's root at the moment the record is built.
        const nlohmann::ordered_json record = {
            {"root", v.root.toStdString()},   {"serial", v.serial},
            {"label", v.label.toStdString()}, {"kind", volumeKindName(v.kind).toStdString()},
            {"ready", volumeReady(v.root)},   {"usb", v.usb}};
        out << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    }
    return sonavo::cli::ExitOk;
}

} // namespace

SONAVO_CLI_COMMAND(volumes, {"volumes", "volumes [--mountinfo FILE] [--sysfs DIR] [--dev-disk DIR]",
                             "lists the connected volumes (root, serial, label, kind, ready, usb), one JSON "
                             "object per line; the options read another mount table, sysfs or udev link "
                             "folder instead of the system's",
                             runVolumes})
