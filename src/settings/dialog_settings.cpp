/*
 * Converts the random playlist and search dialog records to and from the one-line text values that
 * the settings file stores. Both readers split the text with splitFields and fill the members in
 * order by their 1-based field position. A field that is missing or not a valid number falls back
 * to that member's default. The writers produce the layout the readers expect, so a random record
 * read back from its own text comes out equal.
 */
#include "settings/dialog_settings.h"

#include "settings/ini_file.h"

namespace sonavo::settings {

namespace {
// Fields are counted from 1. With fields {"50", "1"}, n = 2 gives "1" and n = 3 gives an empty
// string, which every caller treats as a missing field.
QString field(const QStringList& fields, qsizetype n)
{
    return n <= fields.size() ? fields[n - 1] : QString();
}

// Blanks, control characters and other white space go at both ends.
QString trimField(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    // Code points up to 0x20 cover the blank and the control characters. isSpace adds white space
    // above that, such as U+00A0, which trimBlanks would keep.
    const auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// def is returned for a missing, empty, non-decimal or out-of-range field. parseInteger allows
// blanks and one sign, so " -5" gives -5.
int integerField(const QStringList& fields, qsizetype n, int def)
{
    int value = 0;
    return parseInteger(field(fields, n), &value) ? value : def;
}
} // namespace

QStringList splitFields(QStringView text, QStringView separators)
{
    QStringList fields;
    qsizetype pos = 0;
    // Each pass skips a run of separators and then takes the run up to the next one. A trailing
    // run ends the loop without adding a field, so "  1  0 " split on blanks gives {"1", "0"}.
    while (pos < text.size()) {
        while (pos < text.size() && separators.contains(text[pos]))
            ++pos;
        const qsizetype begin = pos;
        while (pos < text.size() && !separators.contains(text[pos]))
            ++pos;
        if (pos > begin) fields.append(text.mid(begin, pos - begin).toString());
    }
    return fields;
}

TRandomSettings randomSettingsFromText(QStringView text)
{
    // Several blanks count as one separator, so "50  1 0" reads as three fields. Any missing
    // trailing field keeps its default: "50" alone sets only Anzahl.
    const QStringList f = splitFields(text, u" ");
    TRandomSettings r;
    r.Anzahl = integerField(f, 1, 100);
    // Only the exact text "1" checks a box; "2" or "01" leave it unchecked.
    r.CBoxDauer = field(f, 2) == QLatin1String("1");
    r.CBoxJahr = field(f, 3) == QLatin1String("1");
    r.MinDauer = integerField(f, 4, 60);
    r.MaxDauer = integerField(f, 5, 240);
    r.VonJahr = integerField(f, 6, 2015);
    r.BisJahr = integerField(f, 7, 2025);
    return r;
}

QString randomSettingsText(const TRandomSettings& r)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(r.Anzahl)
        .arg(r.CBoxDauer ? 1 : 0)
        .arg(r.CBoxJahr ? 1 : 0)
        .arg(r.MinDauer)
        .arg(r.MaxDauer)
        .arg(r.VonJahr)
        .arg(r.BisJahr);
}

TSearchSettings searchSettingsFromText(QStringView text)
{
    // The blank in front keeps an empty first field as a field of its own.
    const QString padded = QLatin1Char(' ') + text.toString();
    // Splitting leaves the blanks that the writer puts around each "|". The loop below trims them,
    // so " a | b " yields "a" and "b".
    QStringList f = splitFields(padded, u"|");
    for (QString& s : f)
        s = trimField(s);
    TSearchSettings r;
    r.Begriffe = field(f, 1);
    r.Interpret = field(f, 2);
    r.Titel = field(f, 3);
    r.Album = field(f, 4);
    r.Jahr = integerField(f, 5, 0);
    r.CBoxGrossKlein = field(f, 6) == QLatin1String("1");
    return r;
}

QString searchSettingsText(const TSearchSettings& r)
{
    // Concatenated rather than arg()'d: a search text may itself contain "%1".
    return r.Begriffe + QLatin1String(" | ") + r.Interpret + QLatin1String(" | ") + r.Titel +
           QLatin1String(" | ") + r.Album + QLatin1String(" | ") + QString::number(r.Jahr) +
           QLatin1String(" | ") + QString::number(r.CBoxGrossKlein ? 1 : 0);
}

} // namespace sonavo::settings
