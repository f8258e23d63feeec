#pragma once
// The program's own window for the text documents shipped beside it (manual, shortcuts, history):
// read-only, caret navigation and search, so that the screen reader reads it like any text editor.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace sonavo::app {

// What showing a document did; the caller decides whether anything is said about it.
enum class THelpShowResult
{
    Opened,         // a new window shows the document
    BroughtToFront, // its window was open already
    Missing,        // no such file
    Unreadable      // the file exists but could not be read
};

// Font and colours of the program (the text colour and the background scheme).
struct THelpLook
{
    QFont Font;
    QColor Text = Qt::white;
    QColor Background = Qt::black;
};

// A document's text: UTF-8 with or without byte-order mark, else Windows-1252; line ends become '\n'.
// No value when the file cannot be opened or read whole.
std::optional<QString> ReadHelpDocument(const QString& path);

// Caption of a document's window: "NAME - Sonavo".
QString HelpWindowCaption(const QString& fileName);

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows `folder` + `fileName` in its own window, or brings the window that shows it to the front.
    // `owner` owns the new window (it closes with the owner); `shown` receives the window.
    static THelpShowResult ShowDocument(QWidget* owner, const QString& folder, const QString& fileName,
                                        const THelpLook& look, THelpWindow** shown = nullptr);
    // The open window of a document (full path), or nullptr.
    static THelpWindow* Find(const QString& path);

    THelpWindow(QWidget* owner, const QString& path, const QString& text);

    QString FilePath() const { return FFilePath; }
    void SchriftartZuweisen(const THelpLook& look);

    // Searches `term` (case-insensitive) from the caret on, wrapping at the end (or at the start when
    // searching backward); selects the hit. False when the text does not contain it.
    bool FindText(const QString& term, bool backward = false);
    QString LastSearch() const { return FLastSearch; }

    QPlainTextEdit* Text = nullptr;

private:
    void AskAndFind();
    void FindAgain(bool backward);

    QString FFilePath;
    QString FLastSearch;
};

} // namespace sonavo::app
