// Play time of a sound file as the sound engine measures it; needs no sound device.
#pragma once

#include <string>

namespace sonavo::audio {

// Seconds, rounded to the nearest whole second, of the file at `path` (UTF-8). `fallback` when the
// file does not exist or cannot be decoded.
int GetBassDauer(const std::string& path, int fallback);

// The exact length in seconds, or a negative value when the file cannot be decoded.
double probeDurationSeconds(const std::string& path);

} // namespace sonavo::audio
