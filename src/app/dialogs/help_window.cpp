/*
 * Shows a plain-text document from disk in its own read-only, searchable window. ReadHelpDocument
 * decodes the file's bytes, trying a byte-order mark, then UTF-8, then Windows-1252, and turns
 * every line end into '\n'. ShowDocument first looks for a window already showing the same
 * absolute path through Find, which scans the top-level widgets; only when none exists does it
 * read the file and build a new THelpWindow. Each window deletes itself on close, so Find stops
 * returning it. FLastSearch is shared by FindText, AskAndFind and FindAgain, so F3 and Shift+F3
 * repeat the last term in either direction.
 */
#include "dialogs/help_window.h"

#include "platform/cp1252.h"
#include "status_texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace sonavo::app {

namespace {

QString Decode(const QByteArray& bytes)
{
    // encodingForData only answers when the data starts with a byte-order mark; without one the
    // bytes go straight to the UTF-8 attempt.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom); // skips the byte-order mark
        QString text = decoder.decode(bytes);
        // If decoding by the mark fails, the UTF-8 and Windows-1252 fallbacks below still get a
        // chance.
        if (!decoder.hasError()) return text;
    }
    // The whole file is decoded in one call, so any invalid sequence shows up in hasError. For
    // example, a lone 0xE4 byte, which is "ä" in Windows-1252, is invalid UTF-8 and sends the
    // bytes to the code-page path.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Older documents were written on Windows in its code page.
    return utf8.hasError() ? platform::fromWindows1252(bytes) : text;
}

} // namespace

std::optional<QString> ReadHelpDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read that stopped early counts as unreadable rather than yielding a partial text.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QString text = Decode(bytes);
    // CRLF must be replaced before lone CR. In the other order "a\r\nb" would become "a\n\nb",
    // which adds a blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString HelpWindowCaption(const QString& fileName)
{
    return fileName + QStringLiteral(" - ") + kProgramName;
}

THelpShowResult THelpWindow::ShowDocument(QWidget* owner, const QString& folder, const QString& fileName,
                                          const THelpLook& look, THelpWindow** shown)
{
    // The absolute path is the key that Find compares, so the same document reached through a
    // relative folder still matches its open window.
    const QString path = QDir(folder).absoluteFilePath(fileName);
    // An already open window keeps its current look; `look` is applied only to new windows.
    if (THelpWindow* open = Find(path)) {
        if (open->isMinimized()) open->showNormal();
        open->raise();
        open->activateWindow();
        if (shown) *shown = open;
        return THelpShowResult::BroughtToFront;
    }
    // Checked before reading so a missing file, or a folder with that name, reports Missing
    // instead of Unreadable.
    if (!QFileInfo(path).isFile()) return THelpShowResult::Missing;
    const std::optional<QString> text = ReadHelpDocument(path);
    if (!text) return THelpShowResult::Unreadable;
    // `owner` becomes the Qt parent and the Qt::Window flag set in the constructor keeps the
    // widget a separate window, so Find sees it among the top-level widgets.
    auto* w = new THelpWindow(owner, path, *text);
    w->SchriftartZuweisen(look);
    w->show();
    w->raise();
    w->activateWindow();
    if (shown) *shown = w;
    return THelpShowResult::Opened;
}

THelpWindow* THelpWindow::Find(const QString& path)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<THelpWindow*>(w); h && h->FilePath() == path) return h;
    return nullptr;
}

THelpWindow::THelpWindow(QWidget* owner, const QString& path, const QString& text)
    : QWidget(owner, Qt::Window), FFilePath(path)
{
    // Closing, including by Escape, deletes the window. The next ShowDocument for the same file
    // then opens a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpWindow"));
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(HelpWindowCaption(name));

    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAccessibleName(name);
    Text->setReadOnly(true);
    // A read-only editor hides its caret; the screen reader follows the caret, so it stays.
    Text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Tab moves the focus on instead of being swallowed by the editor.
    Text->setTabChangesFocus(true);
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setPlainText(text);
    // The caret starts at the top, where both reading and the first forward search begin.
    Text->moveCursor(QTextCursor::Start);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text);
    // The focus proxy lets activateWindow and focus requests on the window land in the text.
    setFocusProxy(Text);
    Text->setFocus();

    // Each shortcut is limited to this window, so several open help windows do not compete for the
    // same keys.
    const auto shortcut = [this](const QKeySequence& key, auto slot) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { AskAndFind(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { FindAgain(false); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindAgain(true); });

    // Most of the screen, like a text editor opened for reading.
    resize(900, 700);
}

// The editor's palette and the window's palette both get these colours, so no strip in the system
// colours shows around the text.
void THelpWindow::SchriftartZuweisen(const THelpLook& look)
{
    Text->setFont(look.Font);
    QPalette p = Text->palette();
    p.setColor(QPalette::Base, look.Background);
    p.setColor(QPalette::Window, look.Background);
    p.setColor(QPalette::Text, look.Text);
    p.setColor(QPalette::WindowText, look.Text);
    // Selected hits stay readable on every background scheme.
    p.setColor(QPalette::Highlight, look.Text);
    // Text and background colours are swapped for the selection. On the default white-on-black
    // look, a found term shows black on white.
    p.setColor(QPalette::HighlightedText, look.Background);
    Text->setPalette(p);
    setPalette(p);
}

bool THelpWindow::FindText(const QString& term, bool backward)
{
    // An empty term neither searches nor replaces the remembered one.
    if (term.isEmpty()) return false;
    FLastSearch = term;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* doc = Text->document();
    // The search starts at the caret. After a hit is selected, a forward search continues past it,
    // so repeating moves on through the text.
    QTextCursor hit = doc->find(term, Text->textCursor(), flags);
    // No hit between the caret and the end (or start) in that direction: search again from the
    // opposite end to wrap around.
    if (hit.isNull()) {
        QTextCursor from(doc);
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        hit = doc->find(term, from, flags);
    }
    if (hit.isNull()) return false;
    // Selecting the hit moves the caret there, which the screen reader follows.
    Text->setTextCursor(hit);
    Text->ensureCursorVisible();
    return true;
}

void THelpWindow::AskAndFind()
{
    bool ok = false;
    // The dialog is pre-filled with the last term, so Enter alone repeats it.
    const QString term = QInputDialog::getText(this, QStringLiteral("Suchen"), QStringLiteral("Suchen nach:"),
                                               QLineEdit::Normal, FLastSearch, &ok);
    if (ok && !term.isEmpty()) {
        FLastSearch = term;
        // A term entered here is always searched forward. FindAgain cannot come back here because
        // the term is not empty.
        FindAgain(false);
    }
    // The focus goes back to the text whether the dialog was confirmed or cancelled.
    Text->setFocus();
}

void THelpWindow::FindAgain(bool backward)
{
    // With nothing searched yet, F3 asks for a term instead of doing nothing.
    if (FLastSearch.isEmpty()) {
        AskAndFind();
        return;
    }
    if (!FindText(FLastSearch, backward))
        QMessageBox::information(this, kProgramName,
                                 QStringLiteral("\"%1\" wurde nicht gefunden.").arg(FLastSearch));
    Text->setFocus();
}

} // namespace sonavo::app
