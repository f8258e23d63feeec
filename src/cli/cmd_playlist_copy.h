#pragma once

#include <QString>

#include <iosfwd>

namespace sonavo::playlist {
class TPlaylist;
}

// `playlist copy`: copies the file entries of a loaded playlist into `target` and reports as JSON lines.
int runPlaylistCopy(const QString& target, int rename, bool spaceReplace, bool m3u,
                    sonavo::playlist::TPlaylist& playlist, std::ostream& out, std::ostream& err);
