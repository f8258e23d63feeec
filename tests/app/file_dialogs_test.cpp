// The program's file and folder dialogs from the keyboard: Enter on a folder opens it, the folder
// dialog chooses the folder shown (not a subfolder the list passed over) unless a name was typed,
// type names come without patterns and a single type is not offered.
#include "dialogs/file_dialogs.h"

#include "../speech/fake_platform.h"
#include "qt_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonavo::app;
using sonavo::test::WaitUntil;

namespace {

struct TFolders
{
    QTemporaryDir Dir;
    QString Root;
    TFolders()
    {
        Root = QDir(Dir.path()).canonicalPath();
        for (const char* sub : {"House collapsed/Tief", "Techno", "Leer"})
            QDir(Root).mkpath(QString::fromUtf8(sub));
    }
};

// The list's row of NAME, once the folder is read.
QModelIndex RowOf(TFileDialog& dialog, const QString& name)
{
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    QModelIndex row;
    WaitUntil([&] {
        row = model->index(QDir(dialog.directory()).filePath(name));
        return row.isValid() && view->model()->rowCount(view->rootIndex()) > 0;
    });
    return row;
}

} // namespace

TEST(FileDialogs, EnterOpensAFolderAndTheButtonChoosesTheFolderShown)
{
    TFolders f;
    TFileDialog dialog(nullptr, QStringLiteral("Ordner"), f.Root, QString(), QFileDialog::Directory);
    dialog.show();
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    view->setFocus();
    const QModelIndex house = RowOf(dialog, QStringLiteral("House collapsed"));
    ASSERT_TRUE(house.isValid());
    view->setCurrentIndex(house);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter on a folder chose it instead of opening it";
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), f.Root + QStringLiteral("/House collapsed"));

    // The list passes over a subfolder; the button still chooses the folder shown.
    const QModelIndex tief = RowOf(dialog, QStringLiteral("Tief"));
    ASSERT_TRUE(tief.isValid());
    view->setCurrentIndex(tief);
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) ok = b;
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Diesen Ordner wählen"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QDir(dialog.selectedFiles().first()).canonicalPath(),
              f.Root + QStringLiteral("/House collapsed"));
}

TEST(FileDialogs, ATypedFolderIsChosen)
{
    TFolders f;
    TFileDialog dialog(nullptr, QStringLiteral("Ordner"), f.Root, QString(), QFileDialog::Directory);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Techno"));
    dialog.accept();
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(QDir(dialog.selectedFiles().first()).canonicalPath(), f.Root + QStringLiteral("/Techno"));
}

TEST(FileDialogs, TypeNamesWithoutPatternsAndNoSingleTypeOffered)
{
    TFolders f;
    TFileDialog one(nullptr, QStringLiteral("Laden"), f.Root, QStringLiteral("Playlisten (*.m3u *.m3u8)"),
                    QFileDialog::ExistingFile);
    one.show();
    EXPECT_TRUE(one.testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_FALSE(one.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->isVisible());
    EXPECT_FALSE(one.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->isVisible());

    TFileDialog two(nullptr, QStringLiteral("Laden"), f.Root,
                    QStringLiteral("Playlisten (*.m3u *.m3u8);;Alle Dateien (*)"), QFileDialog::ExistingFile);
    two.show();
    auto* combo = two.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Playlisten"));
}

TEST(FileDialogs, TheListShowsNamesOnlyAndAnEmptyFolderIsSaid)
{
    TFolders f;
    sonavo::speech::test::TFakeState platform;
    QStringList said;
    auto speech = sonavo::speech::test::RecordingManager(platform, said);
    speech->Load();
    TFileDialog dialog(nullptr, QStringLiteral("Ordner"), f.Root, QString(), QFileDialog::Directory);
    dialog.SetSpeech(speech.get());
    dialog.show();
    // The detail view read every folder as "collapsed", with its size and date.
    EXPECT_EQ(dialog.viewMode(), QFileDialog::List);
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    view->setFocus();

    // A folder with entries: its first entry is read, nothing is said.
    view->setCurrentIndex(RowOf(dialog, QStringLiteral("House collapsed")));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return view->currentIndex().data().toString() == QStringLiteral("Tief"); }));
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('|')).toStdString();

    // An empty folder shows no line at all: it is said.
    dialog.setDirectory(f.Root);
    view->setCurrentIndex(RowOf(dialog, QStringLiteral("Leer")));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !said.isEmpty(); }));
    EXPECT_EQ(said, QStringList{QStringLiteral("Leerer Ordner")});
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), f.Root + QStringLiteral("/Leer"));
}

namespace {

// The entries the screen reader is told have the focus, by their text.
QStringList gReported;
void RecordFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus)
        if (QAccessibleInterface* iface = event->accessibleInterface())
            gReported << iface->text(QAccessible::Name);
}

} // namespace

TEST(FileDialogs, EveryEntryTheListMovesToIsReported)
{
    // The accessibility bridge comes up once the session's bus answered.
    const bool active = WaitUntil([] { return QAccessible::isActive(); }, 5000);
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") && !active)
        GTEST_SKIP() << "no accessibility bridge (runs under with-xvfb-atspi)";
    ASSERT_TRUE(active) << "the accessibility bridge did not come up";
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&RecordFocus);
    TFolders f;
    TFileDialog dialog(nullptr, QStringLiteral("Ordner"), f.Root, QString(), QFileDialog::Directory);
    dialog.show();
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // Once the folder is read and sorted.
    ASSERT_TRUE(WaitUntil([&] {
        const QModelIndex root = view->rootIndex();
        return view->model()->rowCount(root) == 3 &&
               view->model()->index(0, 0, root).data().toString() == QStringLiteral("House collapsed");
    }));
    gReported.clear();
    const auto reported = [](const char* name) {
        const bool found = WaitUntil([name] { return gReported.contains(QString::fromUtf8(name)); }, 5000);
        const QString all = gReported.join(QLatin1Char('|'));
        gReported.clear();
        return found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << all.toStdString();
    };
    // Entering the list reads its current entry, each move the new one, Enter on a folder its first.
    // The middle entry is made current first, so that Home moves whichever entry the dialog chose.
    view->setCurrentIndex(RowOf(dialog, QStringLiteral("Leer")));
    gReported.clear();
    view->setFocus();
    EXPECT_TRUE(reported("Leer"));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_TRUE(reported("House collapsed"));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_TRUE(reported("Leer"));
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_TRUE(reported("House collapsed"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(reported("Tief"));
    // Backspace goes up to the folder it came from.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_TRUE(reported("House collapsed"));
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), f.Root);
    QAccessible::installUpdateHandler(before);
}
