#pragma once
// Library entries as the tests build them: a path and a few tags, display line filled in.
#include "library/audiofile.h"

namespace sonavo::library::test {

// The caller owns the entry until a library takes it.
inline TAudioFile* entry(const QString& path, const QString& artist = QStringLiteral("A"),
                         const QString& title = QStringLiteral("T"), const QString& album = {})
{
    auto* f = new TAudioFile;
    f->SetPfad(path);
    f->SetArtist(artist);
    f->SetTitel(title);
    f->SetAlbum(album);
    f->UpdateAudioDataString();
    return f;
}

} // namespace sonavo::library::test
