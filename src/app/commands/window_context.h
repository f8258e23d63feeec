#pragma once
// What a command group may ask of the main window: the selectors and their selection, the dialogs
// and message boxes, the focus, passing status texts and the window's own settings. The window
// implements it; command groups never reach into its controls otherwise. What the lists, labels,
// title line and menus show follows the program's objects by their signals, not by the commands.
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace sonavo::app {

class TListSelector;

// The window's two lists.
enum class TListKind
{
    Playlist,
    Library,
};

// The audio paths with a volume or a device of their own.
enum class TOutputPath
{
    Playlist = 1,   // the main output
    Headset = 2,    // pre-listening
    Microphone = 3, // the recording input (a device, no volume of the window's)
};

// The window's file dialogs and message boxes; tests put their own answers in.
struct TWindowDialogs
{
    // Title, filter ("Name|*.a;*.b|..." or Qt's form), start folder or file; the chosen name, or
    // empty when cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> OpenFile;
    std::function<QString(const QString&, const QString&, const QString&)> SaveFile;
    // As OpenFile, choosing several files; in the order the dialog gives them.
    std::function<QStringList(const QString&, const QString&, const QString&)> OpenFiles;
    // Title and start folder; the chosen folder, or empty when cancelled.
    std::function<QString(const QString&, const QString&)> ChooseFolder;
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        Message;
};

class TWindowContext
{
public:
    virtual ~TWindowContext() = default;

    virtual QWidget* DialogParent() = 0;
    virtual TWindowDialogs& WindowDialogs() = 0;
    // A modal box; the focus returns to where it was.
    virtual QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    // Before a dialog: remember the focused control; after it: give the focus back to it.
    virtual void RememberFocus() = 0;
    virtual void RestoreFocus() = 0;
    virtual bool Closing() const = 0;
    virtual QString ProgramFolder() const = 0; // with trailing '/'

    // Selectors
    virtual TListSelector& PlaylistSelector() = 0;
    virtual TListSelector& LibrarySelector() = 0;

    // A passing text in a list's status label ("Lade Playlist...") until the next refresh; empty:
    // the list's own status again.
    virtual void SetListStatusText(TListKind list, const QString& text) = 0;
    virtual void SetAuswahlStatus(const QString& text) = 0;
    virtual QString PlaylistFilename() const = 0;
    virtual void SetPlaylistFilename(const QString& value) = 0;

    // Window settings that the settings file holds
    virtual bool AltGrEnabled() const = 0;
    virtual void SetAltGrEnabled(bool value) = 0;
    virtual bool ShowSplashScreen() const = 0;
    virtual void SetShowSplashScreen(bool value) = 0;
    virtual bool IsMaximizedState() const = 0;
    virtual bool IsMinimizedState() const = 0;
    virtual void SetMaximizedState(bool maximized) = 0;
    virtual QFont ProgramFont() const = 0;
    virtual int FontColor() const = 0;
    // Font, its stored colour and background scheme at once (one relayout).
    virtual void SetLook(const QFont& font, int storedFontColor, int hintergrundNr) = 0;
    virtual int HintergrundNr() const = 0;
    virtual QColor TextColor() const = 0;       // the program font's colour
    virtual QColor BackgroundColor() const = 0; // of the background scheme
    // The track bar of the playlist or the headset.
    virtual int Volume(TOutputPath path) const = 0;
    virtual void SetVolume(TOutputPath path, int value) = 0;
    virtual bool MicrophoneChecked() const = 0;
    virtual void SetMicrophoneChecked(bool on) = 0;
    virtual void HideSplash() = 0;
    // The device submenu of `path`.
    virtual void RebuildDeviceMenu(TOutputPath path, const QStringList& names, int currentPosition) = 0;
};

} // namespace sonavo::app
