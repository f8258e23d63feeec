// The document window, the document reading, the help menu's enabling from the program folder and
// the "Programm-Info" text.
#include "window_fixture.h"

#include "dialogs/help_window.h"
#include "program_info.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>

using namespace sonavo::app;

namespace {

// Replaces any earlier file; an ASSERT failing here returns only from this helper, so the calling
// test goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A distinct font size and distinct colours let the tests see that the window applies the look it
// is given.
THelpLook Look()
{
    THelpLook look;
    look.Font = QFont(QStringLiteral("DejaVu Sans"), 14);
    look.Text = Qt::yellow;
    look.Background = Qt::darkBlue;
    return look;
}

} // namespace

TEST(HelpDocument, ReadsTheEncodingsAndLineEndsTaggersAndEditorsWrite)
{
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        QString Expected;
    };
    // Every encoding case must decode to this same text, with plain "\n" line ends.
    const QString text = QStringLiteral("Lautstärke über Größe\nZeile 2\n");
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The cases cover UTF-8 with and without a byte-order mark, Windows line ends turned into
    // "\n", Windows-1252 and UTF-16 with its mark; an empty file is a document with empty text,
    // not a failure.
    const TCase cases[] = {
        {"UTF-8 without byte-order mark", text.toUtf8(), text},
        {"UTF-8 with byte-order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {"Windows line ends",
         QByteArray("Lautst\xC3\xA4rke \xC3\xBC"
                    "ber Gr\xC3\xB6\xC3\x9F"
                    "e\r\nZeile 2\r\n"),
         text},
        {"Windows-1252",
         QByteArray("Lautst\xE4rke \xFC"
                    "ber Gr\xF6\xDF"
                    "e\nZeile 2\n"),
         text},
        {"UTF-16 with byte-order mark", utf16, text},
        {"empty", QByteArray(), QString()},
    };
    QTemporaryDir dir;
    for (const TCase& c : cases) {
        // All cases reuse one path, and each write replaces the previous content.
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        Write(path, c.Bytes);
        const auto read = ReadHelpDocument(path);
        ASSERT_TRUE(read.has_value()) << c.Name;
        EXPECT_EQ(*read, c.Expected) << c.Name;
    }
    // Only a missing file or a folder yield no value.
    EXPECT_FALSE(ReadHelpDocument(dir.filePath(QStringLiteral("fehlt.txt"))).has_value());
    EXPECT_FALSE(ReadHelpDocument(dir.path()).has_value()); // a folder is no document
}

TEST(HelpWindow, OneWindowPerDocumentReadOnlyWithTheCaretAtTheStart)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("Kurztasten.txt")), "F1: Hilfe...\nF2: Speichern\n");
    Write(dir.filePath(QStringLiteral("History.txt")), "Version 1.02\n");
    QWidget owner;

    THelpWindow* first = nullptr;
    EXPECT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("Kurztasten.txt"), Look(), &first),
              THelpShowResult::Opened);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kurztasten.txt - Sonavo"));
    EXPECT_TRUE(first->Text->isReadOnly());
    // Read-only yet selectable by keyboard, so a caret still moves through the text.
    EXPECT_TRUE(first->Text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(first->Text->toPlainText(), QStringLiteral("F1: Hilfe...\nF2: Speichern\n"));
    EXPECT_EQ(first->Text->textCursor().position(), 0);
    EXPECT_EQ(first->Text->font().pointSize(), 14);
    EXPECT_EQ(first->Text->palette().color(QPalette::Base), QColor(Qt::darkBlue));
    EXPECT_EQ(first->Text->palette().color(QPalette::Text), QColor(Qt::yellow));

    // Again: the same window, not a second one; another document gets its own.
    first->Text->moveCursor(QTextCursor::End);
    // The caret was moved off the start first, so a kept position shows that the window was reused
    // rather than reloaded.
    THelpWindow* again = nullptr;
    EXPECT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("Kurztasten.txt"), Look(), &again),
              THelpShowResult::BroughtToFront);
    EXPECT_EQ(again, first);
    EXPECT_GT(first->Text->textCursor().position(), 0); // the reader keeps the place
    THelpWindow* history = nullptr;
    EXPECT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("History.txt"), Look(), &history),
              THelpShowResult::Opened);
    EXPECT_NE(history, first);
    // Windows are children of the owner, one per document.
    EXPECT_EQ(owner.findChildren<THelpWindow*>().size(), 2);

    // A document missing from the folder opens no window and leaves the count at 2.
    EXPECT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("Sonavo-Hilfe.txt"), Look()),
              THelpShowResult::Missing);
    EXPECT_EQ(owner.findChildren<THelpWindow*>().size(), 2);
}

TEST(HelpWindow, EscapeClosesAndTheDocumentOpensAnew)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("History.txt")), "alt\n");
    QWidget owner;
    THelpWindow* w = nullptr;
    ASSERT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("History.txt"), Look(), &w),
              THelpShowResult::Opened);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QPointer<THelpWindow> alive(w);
    // Escape closes the window and deletes it later; sending the posted DeferredDelete events
    // carries out the deletion now, so the QPointer turning null proves the window is gone.
    QTest::keyClick(w->Text, Qt::Key_Escape);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // A document changed on disk is read again when its window opens the next time.
    Write(dir.filePath(QStringLiteral("History.txt")), "neu\n");
    ASSERT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("History.txt"), Look(), &w),
              THelpShowResult::Opened);
    // The new window shows the changed content, not text kept from the closed one.
    EXPECT_EQ(w->Text->toPlainText(), QStringLiteral("neu\n"));
}

TEST(HelpWindow, KeysMoveTheCaretLikeAnEditor)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("Sonavo-Hilfe.txt")), "erste Zeile\nzweite Zeile\ndritte\n");
    QWidget owner;
    THelpWindow* w = nullptr;
    ASSERT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("Sonavo-Hilfe.txt"), Look(), &w),
              THelpShowResult::Opened);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    struct TCase
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Position;
    };
    // "erste Zeile\n" has 12 characters, so Down from 0 lands at 12; Ctrl+Right skips "zweite " to
    // 19; the whole text is 12 + 13 + 7 = 32 characters, where Ctrl+End stops; Ctrl+Home returns
    // to 0 and Right moves to 1.
    const TCase cases[] = {
        {Qt::Key_Down, Qt::NoModifier, 12},     {Qt::Key_Right, Qt::ControlModifier, 19},
        {Qt::Key_End, Qt::ControlModifier, 32}, {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_Right, Qt::NoModifier, 1},
    };
    for (const TCase& c : cases) {
        QTest::keyClick(w->Text, c.Key, c.Mods);
        EXPECT_EQ(w->Text->textCursor().position(), c.Position)
            << QKeySequence(c.Key | c.Mods).toString().toStdString();
    }
    // Typing changes nothing.
    QTest::keyClicks(w->Text, QStringLiteral("xy"));
    QTest::keyClick(w->Text, Qt::Key_Delete);
    // Read-only: typed letters and Delete leave the text as it was.
    EXPECT_EQ(w->Text->toPlainText(), QStringLiteral("erste Zeile\nzweite Zeile\ndritte\n"));
}

TEST(HelpWindow, SearchFindsCaseInsensitivelyAndWrapsAround)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("Sonavo-Hilfe.txt")), "Headset hören\nMikrofon\nheadset stoppen\n");
    QWidget owner;
    THelpWindow* w = nullptr;
    ASSERT_EQ(THelpWindow::ShowDocument(&owner, dir.path(), QStringLiteral("Sonavo-Hilfe.txt"), Look(), &w),
              THelpShowResult::Opened);
    struct TCase
    {
        const char* Term;
        bool Backward;
        bool Found;
        int Start; // selection start of the hit (unchanged caret when not found)
    };
    // "Headset hören\n" has 14 characters and "Mikrofon\n" 9, so the second "headset" starts at 23
    // and "hören" at 8. Forward search finds 0, then 23, then wraps to 0; backward from 0 wraps to
    // 23 whatever the case; a term not found leaves the selection at 8.
    const TCase cases[] = {
        {"headset", false, true, 0}, {"headset", false, true, 23}, {"headset", false, true, 0}, // wraps
        {"HEADSET", true, true, 23}, {"hören", false, true, 8},    {"Schallplatte", false, false, 8},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(w->FindText(QString::fromUtf8(c.Term), c.Backward), c.Found) << c.Term;
        EXPECT_EQ(w->Text->textCursor().selectionStart(), c.Start) << c.Term;
    }
    // The last term is kept even when it was not found.
    EXPECT_EQ(w->LastSearch(), QStringLiteral("Schallplatte"));
}

using HelpMenu = WindowFixture;

// The window looks for the documents and the updater in its program folder each time the menu opens.
TEST_F(HelpMenu, ItemsFollowTheFilesInTheProgramFolder)
{
    struct TCase
    {
        const char* Missing;
        const char* Item;
    };
    // Each case hides one document; only its item may turn disabled while the other two stay
    // enabled.
    const TCase cases[] = {
        {"Sonavo-Hilfe.txt", "MM_H_Hilfe"},
        {"Kurztasten.txt", "MM_H_Kurztasten"},
        {"History.txt", "MM_H_Aenderungen"},
    };
    const char* items[] = {"MM_H_Hilfe", "MM_H_Kurztasten", "MM_H_Aenderungen"};
    // The window checks the folder when the menu is about to show, so the signal is emitted
    // directly instead of opening the menu.
    emit Window->Menus().MM_Hilfe->aboutToShow();
    for (const char* item : items)
        EXPECT_TRUE(Action(item)->isEnabled()) << item;
    EXPECT_FALSE(Action("MM_H_Aktualisierung")->isVisible()); // no updater beside the program
    for (const char* always : {"MM_H_Info", "MM_H_Homepage", "MM_H_Mail", "MM_H_Spenden"})
        EXPECT_TRUE(Action(always)->isEnabled() && Action(always)->isVisible()) << always;

    for (const TCase& c : cases) {
        const QString path = Folder.filePath(QString::fromLatin1(c.Missing));
        // Renaming the file away and back restores the folder, so each case misses exactly one
        // file.
        ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".weg")));
        emit Window->Menus().MM_Hilfe->aboutToShow();
        for (const char* item : items)
            EXPECT_EQ(Action(item)->isEnabled(), qstrcmp(item, c.Item) != 0) << c.Missing << " " << item;
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".weg"), path));
    }
    // An empty file under the updater's name; the item becomes visible only after the executable
    // bit is set below.
    QFile updater(Folder.filePath(QStringLiteral("Renovo")));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.close();
    // An updater is a program: only an executable file counts.
    ASSERT_TRUE(updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner));
    emit Window->Menus().MM_Hilfe->aboutToShow();
    EXPECT_TRUE(Action("MM_H_Aktualisierung")->isVisible());
}

TEST(ProgramInfo, TextStartsWithVersionAndSentenceAndNamesTheTools)
{
    TProgramInfo info;
    info.Version = QStringLiteral("Sonavo V1.02");
    info.Licence = QStringLiteral("Lizenz: Freeware");
    info.BuildTool = QStringLiteral("GCC 12.2.0, CMake 3.25.1");
    info.QtBuild = QStringLiteral("6.4.2");
    info.QtRuntime = QStringLiteral("6.4.2");
    info.Ffmpeg = QStringLiteral("5.1.6");
    // Expected layout: version, fixed sentence, blank line, licence, "Erstellt mit" with the build
    // tools, then the Qt and FFmpeg versions.
    EXPECT_EQ(ProgrammInfoText(info),
              QStringLiteral("Sonavo V1.02\nEin blindenfreundliches DJ-Programm.\n\n"
                             "Lizenz: Freeware\nErstellt mit GCC 12.2.0, CMake 3.25.1\n"
                             "Qt 6.4.2\nFFmpeg 5.1.6"));
    info.QtRuntime = QStringLiteral("6.4.3");
    // When the running Qt differs from the Qt used for the build, the text names both.
    EXPECT_TRUE(ProgrammInfoText(info).contains(QStringLiteral("\nQt 6.4.3 (erstellt mit 6.4.2)\n")));

    // This build: every line filled from what is really there.
    const TProgramInfo now = CurrentProgramInfo();
    EXPECT_EQ(now.Version, QStringLiteral("Sonavo V1.02"));
    EXPECT_FALSE(now.Licence.isEmpty());
    EXPECT_TRUE(now.BuildTool.contains(QStringLiteral("CMake 3."))) << now.BuildTool.toStdString();
    // The runtime Qt is the one qVersion reports.
    EXPECT_EQ(now.QtRuntime, QString::fromLatin1(qVersion()));
    EXPECT_FALSE(now.Ffmpeg.isEmpty());
    EXPECT_TRUE(ProgrammInfoText(now).startsWith(
        QStringLiteral("Sonavo V1.02\nEin blindenfreundliches DJ-Programm.\n")));
}

TEST(ProgramInfo, AddressesFromTheSettings)
{
    struct TCase
    {
        const char* Homepage;
        const char* Mail;
        const char* ExpectHomepage;
        const char* ExpectMailUrl;
    };
    // Surrounding blanks are trimmed. Plain http, a file address, a user with password or an empty
    // homepage fall back to the default, and so does a mail address with extra parts, a line break
    // or no address at all.
    const TCase cases[] = {
        {"https://dj.example.org/sonavo/", "dj@example.org", "https://dj.example.org/sonavo/",
         "mailto:dj@example.org?subject=Sonavo%20V1.02"},
        {"  https://dj.example.org/  ", " dj@example.org ", "https://dj.example.org/",
         "mailto:dj@example.org?subject=Sonavo%20V1.02"},
        // Unusable values fall back to the defaults rather than open something else.
        {"http://dj.example.org/", "dj@example.org?cc=x@example.org", kDefaultHomepage, nullptr},
        {"file:///etc/passwd", "a@b.de\r\nBcc: c@d.de", kDefaultHomepage, nullptr},
        {"https://user:pw@dj.example.org/", "", kDefaultHomepage, nullptr},
        {"", "keine Adresse", kDefaultHomepage, nullptr},
    };
    const QString defaultMail =
        QStringLiteral("mailto:%1?subject=Sonavo%20V1.02").arg(QString::fromLatin1(kDefaultMailAddress));
    for (const TCase& c : cases) {
        THelpAddresses a;
        a.Homepage = QString::fromUtf8(c.Homepage);
        // Spenden gets the homepage value, so the donation URL equals the accepted homepage, or
        // the default donation page when the homepage was rejected.
        a.Spenden = QString::fromUtf8(c.Homepage);
        a.Mail = QString::fromUtf8(c.Mail);
        EXPECT_EQ(HomepageUrl(a).toString(), QString::fromLatin1(c.ExpectHomepage)) << c.Homepage;
        const QString spenden = c.ExpectHomepage == kDefaultHomepage
                                    ? QString::fromLatin1(kDefaultSpendenPage)
                                    : QString::fromLatin1(c.ExpectHomepage);
        EXPECT_EQ(SpendenUrl(a).toString(), spenden) << c.Homepage;
        // FullyEncoded writes the blank in the subject as %20.
        EXPECT_EQ(MailUrl(a).toString(QUrl::FullyEncoded),
                  c.ExpectMailUrl ? QString::fromLatin1(c.ExpectMailUrl) : defaultMail)
            << c.Mail;
    }
}

// The shipped texts hold one paragraph per line and the window wraps them, so that no line read
// aloud stops mid-sentence ("… Alles wird mit der"); the shortcut list keeps one shortcut per line.
TEST(ShippedDocuments, NoSentenceBrokenAcrossLines)
{
    // A line ending in a comma, hyphen or bracket, or a line going on in lower case, continues a sentence.
    static const QRegularExpression openEnd(QStringLiteral("[,(-]$"));
    static const QRegularExpression goesOn(QStringLiteral("^[a-zäöüß(]"));
    for (const char* name : {"Sonavo-Hilfe.txt", "Kurztasten.txt"}) {
        const auto text = ReadHelpDocument(QStringLiteral(SONAVO_SOURCE_DIR "/data/") + QLatin1String(name));
        ASSERT_TRUE(text.has_value()) << name;
        const QStringList lines = text->split(QLatin1Char('\n'));
        // Neighbouring lines are compared in pairs; a blank line ends a paragraph, so any pair
        // with a blank line is skipped.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            const QString next = lines[i + 1].trimmed();
            if (line.isEmpty() || next.isEmpty()) continue;
            // A line ending in "der," fails on its comma, and a next line starting "der Maus"
            // fails on its lower case; the message gives the 1-based number of the first line.
            EXPECT_FALSE(openEnd.match(line).hasMatch() || goesOn.match(next).hasMatch())
                << name << " line " << i + 1 << ": " << line.toStdString() << " / " << next.toStdString();
        }
    }
}
