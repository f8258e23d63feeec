#pragma once
// The dialog of "Zufallsplaylist erstellen und anhängen...": how many titles, and optional duration
// and year limits.
#include "settings/dialog_settings.h"

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QLabel;
class QPushButton;

namespace sonavo::app {

// The text of the information box after the titles were appended: "Zufällig hinzugefügte Titel: 1.234".
QString RandomAddedText(int ACount);

// A number field with up-down whose PageUp/PageDown step by their own amount. As a duration field
// it shows seconds as a duration text and takes no typing, only the up-down and the keys.
class TStepSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit TStepSpinBox(QWidget* parent = nullptr);
    void SetPageStep(int value) { FPageStep = value; }
    int PageStep() const { return FPageStep; }
    void SetDurationText(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    int FPageStep = 10;
    bool FDuration = false;
};

class TRandomDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TRandomDlg(QWidget* owner = nullptr);

    void SetRandomSettings(const sonavo::settings::TRandomSettings& ARandomSettings);
    sonavo::settings::TRandomSettings GetRandomSettings() const;

    void CaptionZuweisen();
    void SchriftartZuweisen(const QFont& font);
    void SchalterEinrichten();
    void FensterEinrichten();

    QLabel* LblAnzahl = nullptr;
    TStepSpinBox* SeAnzahl = nullptr;
    QCheckBox* CBoxDauer = nullptr;
    QLabel* LblMinDauer = nullptr;
    TStepSpinBox* SeMinDauer = nullptr;
    QLabel* LblDauerStrich = nullptr;
    QLabel* LblMaxDauer = nullptr;
    TStepSpinBox* SeMaxDauer = nullptr;
    QCheckBox* CBoxJahr = nullptr;
    QLabel* LblVonJahr = nullptr;
    TStepSpinBox* SeVonJahr = nullptr;
    QLabel* LblJahrStrich = nullptr;
    QLabel* LblBisJahr = nullptr;
    TStepSpinBox* SeBisJahr = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnStandard = nullptr;
    QPushButton* BtnAbbrechen = nullptr;

signals:
    // A range repair changed a field: "Von Jahr auf 2025 gesetzt", for the screen reader.
    void Speak(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Standard();
    void UpdateEnabled();
    void OkClicked();
    // Gives `field` the value of `other` when `wrongWay(field, other)`, and says so.
    void Repair(TStepSpinBox* field, TStepSpinBox* other, bool (*wrongWay)(int field, int other));
};

} // namespace sonavo::app
