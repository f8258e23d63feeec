#pragma once
// The dialog of the library search: free terms, or conditions on artist, title, album and year.
#include "settings/dialog_settings.h"

#include <QDialog>
#include <QFont>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace sonavo::app {

class TSearchDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSearchDlg(QWidget* AOwner = nullptr);

    void SetSearchSettings(const settings::TSearchSettings& ASearchSettings);
    // The texts trimmed of blanks and control characters at both ends.
    settings::TSearchSettings GetSearchSettings() const;

    void CaptionZuweisen();
    void SchriftartZuweisen(const QFont& font, const QColor& color);
    void SchalterEinrichten();
    void FensterEinrichten();

    QLineEdit* Le0Begriffe = nullptr;
    QLineEdit* Le1Artist = nullptr;
    QLineEdit* Le2Titel = nullptr;
    QLineEdit* Le3Album = nullptr;
    // The year field with its up-down buttons (range 0 to 9999).
    QSpinBox* Le4Jahr = nullptr;
    QCheckBox* CBox1GrossKlein = nullptr;
    QPushButton* Btn1Suchen = nullptr;
    QPushButton* Btn2Leeren = nullptr;
    QPushButton* Btn3Abbrechen = nullptr;
    QLabel* Lbl[5] = {};

    // The question when a key is typed into a field that terms lock; true clears the terms.
    static const QString kBegriffeFrage;

signals:
    // The name of a field when it is entered ("Begriffe", "Interpret", "Titel", "Album", "Jahr"),
    // for the screen reader (not interrupting).
    void Speak(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Field(int tag) const;
    QLineEdit* TextOf(int tag) const;
    int TagOf(QObject* watched) const;
    // "&Suchen" only while there is something to search for.
    void SuchenRegel();
    // Terms present: the other fields are read-only and the up-down is off.
    void BegriffeRegel();
    bool KeyInField(int tag, QKeyEvent* key);
    void Leeren();
};

// Trims blanks and control characters (everything up to U+0020) at both ends.
QString TrimControls(const QString& s);

} // namespace sonavo::app
