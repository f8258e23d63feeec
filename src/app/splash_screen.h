#pragma once
// The borderless start picture shown while the program starts.
#include <QElapsedTimer>
#include <QWidget>

class QLabel;

namespace sonavo::app {

class TSplashScreenForm : public QWidget
{
    Q_OBJECT
public:
    TSplashScreenForm(QWidget* owner, const QString& filename);

    // Shows the picture when it can be read; false (and the window stays hidden) otherwise.
    bool ShowPicture();
    // Milliseconds since it was shown; 0 when it never was.
    qint64 ShownFor() const { return FShown.isValid() ? FShown.elapsed() : 0; }
    bool WasShown() const { return FShown.isValid(); }

    QLabel* Image1 = nullptr;

private:
    QString FFilename;
    QElapsedTimer FShown;
};

// [MainForm] ShowSplashScreen from the settings file, before the main window exists (default on).
bool ReadShowSplashScreen(const QString& iniFile);

} // namespace sonavo::app
