// PulseAudio streams for devices SDL lists (SDL names them by their description). SDL 2.26 gives every
// stream the server buffer of one period and its capture sometimes stalls under load; here the music
// gets a deep buffer, the microphone path a short one. Linux only; other systems use SDL's streams.
#pragma once

#include <memory>
#include <string>

#include "audio/engine/backend.h"

namespace sonavo::audio::engine {

// Render calls ask for about `periodFrames`; the server holds up to `latencyFrames`. Null on failure.
std::unique_ptr<OutputStream> openPulseOutput(const std::string& description, int periodFrames,
                                              int latencyFrames, RenderCallback render, std::string& error);
// Delivers recorded frames in pieces of `periodFrames` or 5 ms, whichever is shorter: every
// millisecond a piece waits is delay on the microphone. Null on failure.
std::unique_ptr<InputStream> openPulseInput(const std::string& description, int periodFrames,
                                            CaptureCallback capture, std::string& error);

} // namespace sonavo::audio::engine
