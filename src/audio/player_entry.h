// What the player needs to know of an entry it plays: an audio file or an internet radio station.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sonavo::audio {

struct PlayerEntry
{
    enum class Type
    {
        Undef,
        File,
        Url
    };
    Type type = Type::Undef;
    std::string path;    // file path, or the station's address
    std::string urlName; // station name
    std::string artist, title, album, year;

    static PlayerEntry file(const std::string& path)
    {
        PlayerEntry e;
        e.type = Type::File;
        e.path = path;
        return e;
    }
    static PlayerEntry url(const std::string& url, const std::string& name)
    {
        PlayerEntry e;
        e.type = Type::Url;
        e.path = url;
        e.urlName = name;
        return e;
    }
    bool isFile() const { return type == Type::File; }
    bool isUrl() const { return type == Type::Url; }
};

// Reads a file's record (tags, duration); the program hands in the library's reader. Without one the
// player takes the bare path.
using EntryReader = std::function<std::optional<PlayerEntry>(const std::string& path)>;

} // namespace sonavo::audio
