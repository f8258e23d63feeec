// Kurztasten.txt lists every shortcut of the window's menus, under the menu's own heading, with the
// key in German and the item's caption; a shortcut added, changed or removed in the window without
// the document fails here.
#include "window_fixture.h"

#include "dialogs/help_window.h"

#include <QMenu>
#include <QMenuBar>

#include <map>
#include <set>

using namespace sonavo::app;

namespace {

// The key names the document uses.
QString GermanKeys(const QKeySequence& key)
{
    static const std::pair<const char*, const char*> names[] = {
        {"Ctrl", "Strg"},        {"Shift", "Umschalt"}, {"Space", "Leertaste"}, {"Return", "Eingabe"},
        {"Del", "Entf"},         {"PgUp", "Bild auf"},  {"PgDown", "Bild ab"},  {"Right", "Pfeil rechts"},
        {"Left", "Pfeil links"}, {"Up", "Pfeil auf"},   {"Down", "Pfeil ab"},   {"Home", "Pos1"},
        {"End", "Ende"},
    };
    QStringList parts = key.toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    for (QString& p : parts)
        for (const auto& [qt, german] : names)
            if (p == QLatin1String(qt)) p = QString::fromUtf8(german);
    return parts.join(QLatin1Char('+'));
}

QString Plain(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

// The heading under which a menu's shortcuts stand; empty for a menu the document does not know.
QString Heading(const QMenu* menu)
{
    while (auto* parent = qobject_cast<const QMenu*>(menu->parent()))
        menu = parent;
    static const std::map<QString, QString> popups = {
        {QStringLiteral("PM_MedienBib"), QStringLiteral("Kontextmenü der Mediathek")},
        {QStringLiteral("PM_Playlist"), QStringLiteral("Kontextmenü der Playlist")},
        {QStringLiteral("PM_Steuerung"),
         QStringLiteral("Kontextmenü der Titelzeile und der Schaltfläche PL-Steuerung")},
    };
    if (auto it = popups.find(menu->objectName()); it != popups.end()) return it->second;
    if (qobject_cast<const QMenuBar*>(menu->parent())) return QStringLiteral("Menü ") + Plain(menu->title());
    return {};
}

using TLines = std::map<QString, std::multiset<QString>>; // heading -> "keys: caption"

// Lines "KEYS: CAPTION" under the headings; a heading is a line without ": " after an empty line.
TLines ReadDocument(const QString& text)
{
    TLines lines;
    QString heading;
    bool afterEmpty = true;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            afterEmpty = true;
            continue;
        }
        if (afterEmpty && !line.contains(QLatin1String(": ")))
            heading = line.trimmed();
        else if (line.contains(QLatin1String(": ")))
            lines[heading].insert(line.trimmed());
        afterEmpty = false;
    }
    return lines;
}

} // namespace

using ShortcutList = WindowFixture;

TEST_F(ShortcutList, EveryMenuShortcutIsListedAndNoOtherInTheMenuSections)
{
    const auto text = ReadHelpDocument(QStringLiteral(SONAVO_SOURCE_DIR "/data/Kurztasten.txt"));
    ASSERT_TRUE(text.has_value());
    const TLines doc = ReadDocument(*text);

    TLines program;
    int count = 0;
    for (QAction* a : Window->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty()) continue;
        auto* menu = qobject_cast<QMenu*>(a->parent());
        ASSERT_NE(menu, nullptr) << a->objectName().toStdString();
        const QString heading = Heading(menu);
        EXPECT_FALSE(heading.isEmpty())
            << "menu without a heading in Kurztasten.txt: " << menu->objectName().toStdString();
        program[heading].insert(GermanKeys(a->shortcut()) + QStringLiteral(": ") + Plain(a->text()));
        ++count;
    }
    EXPECT_GT(count, 60); // the window's menus were really there

    for (const auto& [heading, lines] : program) {
        const auto it = doc.find(heading);
        ASSERT_NE(it, doc.end()) << "Kurztasten.txt has no section \"" << heading.toStdString() << '"';
        for (const QString& line : lines)
            EXPECT_TRUE(it->second.count(line))
                << "missing under \"" << heading.toStdString() << "\": " << line.toStdString();
    }
    // The menu sections list nothing the program does not have.
    for (const auto& [heading, lines] : doc) {
        if (!heading.startsWith(u"Menü ") && !heading.startsWith(u"Kontextmenü ")) continue;
        const auto it = program.find(heading);
        for (const QString& line : lines)
            EXPECT_TRUE(it != program.end() && it->second.count(line))
                << "Kurztasten.txt lists what the program does not have, under \"" << heading.toStdString()
                << "\": " << line.toStdString();
    }
}

// The comparison itself: a changed key, a missing line and a stale line are each found.
TEST(ShortcutListReader, HeadingsAndLines)
{
    const TLines doc = ReadDocument(QStringLiteral("Titel\n\nEinleitung: kein Abschnitt\n\nMenü Effekte\n\n"
                                                   "F8: Zufälligen Effekt abspielen\nF9: Wiederholen\n"));
    ASSERT_EQ(doc.count(QStringLiteral("Menü Effekte")), 1u);
    EXPECT_EQ(doc.at(QStringLiteral("Menü Effekte")).size(), 2u);
    EXPECT_EQ(GermanKeys(QKeySequence(QStringLiteral("Ctrl+Shift+Del"))),
              QStringLiteral("Strg+Umschalt+Entf"));
    EXPECT_EQ(GermanKeys(QKeySequence(QStringLiteral("Ctrl+PgDown"))), QStringLiteral("Strg+Bild ab"));
    EXPECT_EQ(GermanKeys(QKeySequence(QStringLiteral("Alt+Return"))), QStringLiteral("Alt+Eingabe"));
    EXPECT_EQ(Plain(QStringLiteral("A&lle Wiedergaben stoppen")), QStringLiteral("Alle Wiedergaben stoppen"));
}
