/*
 * Shows a borderless start picture and decides from the settings file whether to show it at all.
 * The constructor only makes the window and its label. ShowPicture loads the picture, sizes label
 * and window to it, centres the window on the primary screen and starts the timer that ShownFor
 * and WasShown read, so that timer only runs after a successful show.
 */
#include "splash_screen.h"

#include "layout.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace sonavo::app {

TSplashScreenForm::TSplashScreenForm(QWidget* owner, const QString& filename)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), FFilename(filename)
{
    setObjectName(QStringLiteral("TSplashScreenForm"));
    setAccessibleName(QStringLiteral("Sonavo V1.02"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
}

bool TSplashScreenForm::ShowPicture()
{
    QImage picture;
    // The picture is a JPEG; a bitmap is accepted too.
    if (!picture.load(FFilename, "JPG") && !picture.load(FFilename, "BMP")) return false;
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());
    // The offset is added to the screen's top-left corner so the window lands on that screen;
    // without a primary screen the window stays where Qt puts it.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().topLeft() + CentredTopLeft(s->geometry().size(), size()));
    show();
    raise();
    // Paints at once rather than when the event loop next runs.
    repaint();
    // Started only here, so WasShown stays false when the picture could not be read.
    FShown.start();
    return true;
}

bool ReadShowSplashScreen(const QString& iniFile)
{
    QFile f(iniFile);
    // A missing or unreadable file means the splash is shown.
    if (!f.open(QIODevice::ReadOnly)) return true;
    // At most 1 MiB is read; a key beyond that is not found and the default holds.
    const QByteArray bytes = f.read(1 << 20);
    QString text;
    // A UTF-16 little-endian byte order mark: its two bytes are skipped and the rest is read as
    // 16-bit units, with an odd last byte dropped.
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QString::fromLatin1(bytes); // the names looked for are plain ASCII
    bool inSection = false;
    // Section and key names ignore case; a value that is not a number keeps the default.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // trimmed also removes the carriage return of CRLF lines.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every section header switches inSection, so a key under any later section is
            // ignored.
            inSection = line.compare(QLatin1String("[MainForm]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0 ||
            line.left(eq).trimmed().compare(QLatin1String("ShowSplashScreen"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int value = line.mid(eq + 1).trimmed().toInt(&ok);
        // The first matching key decides: "ShowSplashScreen = 0" gives false, "= 2" true, "= no"
        // true.
        return ok ? value != 0 : true;
    }
    return true;
}

} // namespace sonavo::app
