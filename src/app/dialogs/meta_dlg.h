#pragma once
// The dialog that corrects artist, title, album and year of one library or playlist entry. It only
// edits texts: the caller stores them in its records (the audio file is never written).
#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace sonavo::library {
class TAudioFile;
}

namespace sonavo::app {

// The four texts the dialog gives back.
struct TMetaTexts
{
    QString Artist;
    QString Titel;
    QString Album;
    QString Jahr;
};

// Removes blanks and control characters at both ends.
QString TrimBlanksAndControls(const QString& AText);
// A year text as the up-down takes it: 0 when empty or not a number, clamped to 0..9999.
int JahrPosition(const QString& AJahr);

class TMetaDlg : public QDialog
{
    Q_OBJECT
public:
    TMetaDlg(QWidget* AOwner, const sonavo::library::TAudioFile& AAudioFile);

    void CaptionZuweisen(const QString& APfad);
    void SchriftartZuweisen(const QFont& AFont, const QColor& ABackground);
    void SchalterEinrichten();
    void FensterEinrichten();

    // After OK: the three texts trimmed, the year as the up-down's position ("0" for an empty year).
    TMetaTexts Ergebnis() const;

    // Says a field's name when it gets the focus (not interrupting); the window connects its speech
    // manager here.
    std::function<void(const QString&)> OnSpeak;

    QLabel* Lbl1Artist = nullptr;
    QLabel* Lbl2Titel = nullptr;
    QLabel* Lbl3Album = nullptr;
    QLabel* Lbl4Jahr = nullptr;
    QLineEdit* Le1Artist = nullptr;
    QLineEdit* Le2Titel = nullptr;
    QLineEdit* Le3Album = nullptr;
    // The year field with its up-down buttons (range 0 to 9999, digits only, no group separator).
    QSpinBox* Le4Jahr = nullptr;
    QPushButton* Btn1Ok = nullptr;
    QPushButton* Btn2Abbrechen = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void OkRegel();
    QWidget* FieldOfLabel(QObject* ALabel) const;
    QString FieldName(QObject* AField) const;
};

} // namespace sonavo::app
