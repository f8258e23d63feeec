#pragma once
// Audio files for tests, made by ffmpeg: a tone from one of its generators, encoded and tagged.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sonavo::test {

// ffmpeg's sine generator: `seconds` of a tone at `frequency` Hz.
inline QString SineTone(double seconds, int frequency = 440)
{
    return QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds);
}

// Makes `path` from the generator `source`, with the output options `options` (the codec; empty: as
// the file's extension says) and the tags `tags` ("artist=Anna"). The folder is made when missing;
// ffmpeg's complaints go to the test's error output.
inline bool MakeAudioFile(const QString& path, const QString& source, const QStringList& options = {},
                          const QStringList& tags = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     source};
    args << options;
    for (const QString& tag : tags)
        args << QStringLiteral("-metadata") << tag;
    args << path;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The common case: an MP3 of a 440 Hz tone with its artist and title.
inline bool MakeMp3(const QString& path, double seconds, const QString& artist, const QString& title)
{
    return MakeAudioFile(path, SineTone(seconds), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")},
                         {QStringLiteral("artist=") + artist, QStringLiteral("title=") + title});
}

} // namespace sonavo::test
