// Station addresses that point at a playlist (.pls, .m3u) instead of the stream itself.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

extern "C" {
#include <libavformat/avio.h>
}

namespace sonavo::audio::engine {

// True when the address's path ends in .pls or .m3u (case-insensitive).
bool isStationPlaylistUrl(std::string_view url);

// The first stream address in a .pls or .m3u text; empty when it holds none. Only http(s) addresses count.
std::string firstStreamInPlaylist(std::string_view text);

// Fetches and resolves a playlist address to its first stream; other addresses pass unchanged.
bool resolveStationPlaylist(const std::string& url, const AVIOInterruptCB& interrupt,
                            std::chrono::milliseconds timeLimit, std::string& resolved, std::string& error);

} // namespace sonavo::audio::engine
