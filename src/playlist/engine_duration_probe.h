// Play times of records whose tags give none are measured by the sound engine's decoder.
#pragma once

#include "audio/duration_probe.h"
#include "library/audiofile.h"

namespace sonavo::playlist {

class TEngineDurationProbe final : public library::TDurationProbe
{
public:
    double LengthSeconds(const QString& aFilename) override
    {
        return audio::probeDurationSeconds(aFilename.toStdString());
    }
};

// Installs the engine's probe for the whole process (once, before any library job runs).
inline void UseEngineDurationProbe()
{
    static TEngineDurationProbe probe;
    library::SetDurationProbe(&probe);
}

} // namespace sonavo::playlist
