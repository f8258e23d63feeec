/*
 * Gathers the program version, licence, compiler, build tool, Qt and FFmpeg versions into
 * TProgramInfo and turns them into the info box text. It also checks the help-menu addresses read
 * from the settings: a web page must be a strict https URL with a host and no user info, and the
 * mail address must match one plain address pattern. Each URL builder checks its input again, so
 * callers can pass the stored values unchanged.
 */
#include "program_info.h"

#include "status_texts.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QtGlobal>

extern "C" {
#include <libavutil/avutil.h>
}

#ifndef SONAVO_CMAKE_VERSION
// Empty when the build does not define the value; BuildTool then shows only the compiler.
#define SONAVO_CMAKE_VERSION ""
#endif

namespace sonavo::app {

namespace {

QString CompilerText()
{
#if defined(__clang__)
    // Clang is tested first because it also defines __GNUC__.
    return QStringLiteral("Clang %1.%2.%3")
        .arg(__clang_major__)
        .arg(__clang_minor__)
        .arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("C++-Compiler");
#endif
}

bool UsableWebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

bool UsableMailAddress(const QString& text)
{
    static const QRegularExpression address(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
    return address.match(text.trimmed()).hasMatch();
}

} // namespace

TProgramInfo CurrentProgramInfo()
{
    TProgramInfo info;
    info.Version = kProgramVersionName;
    info.Licence = QStringLiteral("Lizenz: kostenlos nutzbar und weitergebbar (Freeware)");
    const QString cmake = QString::fromLatin1(SONAVO_CMAKE_VERSION);
    // With a CMake version, the text is the compiler text followed by ", CMake " and that version.
    info.BuildTool = cmake.isEmpty() ? CompilerText() : CompilerText() + QStringLiteral(", CMake ") + cmake;
    info.QtBuild = QString::fromLatin1(QT_VERSION_STR);
    info.QtRuntime = QString::fromLatin1(qVersion());
    info.Ffmpeg = QString::fromLatin1(av_version_info());
    return info;
}

QString ProgrammInfoText(const TProgramInfo& info)
{
    // The empty third item becomes a blank line after the tagline.
    QStringList lines{info.Version, QStringLiteral("Ein blindenfreundliches DJ-Programm."), QString()};
    if (!info.Licence.isEmpty()) lines << info.Licence;
    if (!info.BuildTool.isEmpty()) lines << QStringLiteral("Erstellt mit %1").arg(info.BuildTool);
    if (!info.QtRuntime.isEmpty()) {
        QString qt = QStringLiteral("Qt %1").arg(info.QtRuntime);
        // The build version is added only when it differs from the Qt version the program runs on.
        if (!info.QtBuild.isEmpty() && info.QtBuild != info.QtRuntime)
            qt += QStringLiteral(" (erstellt mit %1)").arg(info.QtBuild);
        lines << qt;
    }
    if (!info.Ffmpeg.isEmpty()) lines << QStringLiteral("FFmpeg %1").arg(info.Ffmpeg);
    return lines.join(QLatin1Char('\n'));
}

THelpAddresses ValidHelpAddresses(const THelpAddresses& stored)
{
    THelpAddresses a;
    // `a` starts with the defaults, so any field that fails its check keeps its default; the
    // defaults themselves are not checked.
    if (UsableWebAddress(stored.Homepage)) a.Homepage = stored.Homepage.trimmed();
    if (UsableWebAddress(stored.Spenden)) a.Spenden = stored.Spenden.trimmed();
    if (UsableMailAddress(stored.Mail)) a.Mail = stored.Mail.trimmed();
    return a;
}

QUrl HomepageUrl(const THelpAddresses& a)
{
    return QUrl(ValidHelpAddresses(a).Homepage, QUrl::StrictMode);
}

QUrl SpendenUrl(const THelpAddresses& a)
{
    return QUrl(ValidHelpAddresses(a).Spenden, QUrl::StrictMode);
}

QUrl MailUrl(const THelpAddresses& a)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The subject is the program version, set through QUrlQuery.
    url.setPath(ValidHelpAddresses(a).Mail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), kProgramVersionName);
    url.setQuery(query);
    return url;
}

} // namespace sonavo::app
