// The program's file and folder dialogs from the keyboard: Enter on a folder opens it, the folder
// dialog chooses the folder shown (not a subfolder the list passed over) unless a name was typed,
// type names come without patterns and a single type is not offered.
#include "dialogs/file_dialogs.h"

#include "qt_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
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
        for (const char* sub : {"House collapsed/Tief", "Techno"})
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
