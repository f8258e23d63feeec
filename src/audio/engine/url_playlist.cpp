/*
 * Turns a station address that names a .pls or .m3u playlist into the stream address inside it.
 * resolveStationPlaylist asks isStationPlaylistUrl whether resolving is needed and passes other
 * addresses straight through. Otherwise it fetches the playlist text through FFmpeg's avio layer,
 * under the caller's interrupt callback and time limit. firstStreamInPlaylist then scans that text
 * line by line, and the first http or https address it finds becomes the result.
 */
#include "audio/engine/url_playlist.h"

#include <algorithm>
#include <cctype>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace sonavo::audio::engine {

namespace {
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool isHttp(std::string_view s)
{
    const std::string l = lower(s.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}
} // namespace

bool isStationPlaylistUrl(std::string_view url)
{
    auto end = url.find_first_of("?#");
    std::string path = lower(url.substr(0, end));
    auto ends = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends(".pls") || ends(".m3u");
}

std::string firstStreamInPlaylist(std::string_view text)
{
    // Skip a UTF-8 byte order mark.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    // After the last line pos lands one past the end, which ends the loop; a text without any line
    // break is read as one line.
    size_t pos = 0;
    while (pos <= text.size()) {
        auto nl = text.find_first_of("\r\n", pos);
        std::string_view line =
            trim(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // This skips blank lines, .m3u # directives and .pls [section] headers; CRLF endings leave
        // empty lines that are skipped here too.
        if (line.empty() || line.front() == '#' || line.front() == '[') continue;
        // .pls: "FileN=address"
        const std::string l = lower(line.substr(0, 4));
        if (l == "file") {
            auto eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view value = trim(line.substr(eq + 1));
            if (isHttp(value)) return std::string(value);
            continue;
        }
        if (isHttp(line)) return std::string(line);
    }
    return {};
}

bool resolveStationPlaylist(const std::string& url, const AVIOInterruptCB& interrupt,
                            std::chrono::milliseconds timeLimit, std::string& resolved, std::string& error)
{
    if (!isStationPlaylistUrl(url)) {
        resolved = url;
        return true;
    }
    AVDictionary* opts = nullptr;
    // The limit arrives in milliseconds, but both options take microseconds, so 5000 ms becomes
    // "5000000".
    const auto us = std::to_string(timeLimit.count() * 1000);
    av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
    av_dict_set(&opts, "timeout", us.c_str(), 0);
    av_dict_set(&opts, "user_agent", "Sonavo/1.0", 0);
    AVIOContext* io = nullptr;
    int rc = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, buf, sizeof buf);
        error = buf;
        return false;
    }
    std::string text;
    std::vector<unsigned char> chunk(4096);
    // Reading stops at end of stream, on error, or once 256 KiB are held; the last chunk can
    // overshoot that by up to 4095 bytes.
    constexpr size_t kMax = 256 * 1024;
    while (text.size() < kMax) {
        int n = avio_read(io, chunk.data(), static_cast<int>(chunk.size()));
        if (n <= 0) break;
        text.append(reinterpret_cast<char*>(chunk.data()), static_cast<size_t>(n));
    }
    avio_closep(&io);
    resolved = firstStreamInPlaylist(text);
    if (resolved.empty()) {
        error = "the station playlist names no stream";
        return false;
    }
    return true;
}

} // namespace sonavo::audio::engine
