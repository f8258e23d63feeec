/*
 * Declares the number of background schemes, lookups of a scheme's name and colour by number, and
 * THintergrundForm, the dialog that chooses a scheme and gives it back as a list row.
 */
#pragma once
// The background colour schemes and the dialog that chooses one.
#include <QColor>
#include <QDialog>
#include <QFont>

class QListWidget;
class QPushButton;

namespace sonavo::app {

// Must equal the number of entries in the scheme table. It also bounds ValidHintergrundNr and the
// rows the dialog fills.
inline constexpr int kHintergrundCount = 19;
QString HintergrundName(int nr);
QColor HintergrundColor(int nr);
// Out-of-range numbers select 0 ("Schwarz").
int ValidHintergrundNr(int nr);

class THintergrundForm : public QDialog
{
    Q_OBJECT
public:
    THintergrundForm(QWidget* owner, int btnWidth, int rand);

    void CaptionZuweisen(const QString& caption, const QString& btn1Caption, const QString& btn2Caption);
    void SchriftartZuweisen(const QFont& font, const QColor& color);
    void SchalterEinrichten();
    void FensterEinrichten();

    int HintergrundNr() const;
    void SetHintergrundNr(int value);
    QColor HintergrundFarbe() const { return HintergrundColor(HintergrundNr()); }
    int BtnWidth() const { return FBtnWidth; }
    void SetBtnWidth(int value);
    int Rand() const { return FRand; }
    void SetRand(int value);

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Cancelled();

    // The row that was current when the dialog was last shown; Cancelled restores it.
    int MerkItemIndex = 1;
    // Minimum button width in pixels; wider captions widen both buttons.
    int FBtnWidth;
    // Margin in pixels around the list and between the buttons.
    int FRand;
};

} // namespace sonavo::app
