/*
 * Lets the user correct artist, title, album and year of one audio file and gives the texts back
 * through Ergebnis. The constructor builds labels, three line edits that reject the '|' character,
 * and a year spin box. It fills them from the TAudioFile and keeps OK enabled only while the title
 * is not blank. SchalterEinrichten computes all geometry from the current fonts, and showEvent
 * re-runs it, centres the window and puts the focus in the artist field. One event filter,
 * installed on every label and field, moves the focus to a clicked label's field, speaks field
 * names through OnSpeak, normalises the year on leaving it, and handles Enter and '|' keys.
 */
#include "dialogs/meta_dlg.h"

#include "speech/field_names.h"

#include "layout.h"
#include "library/audiofile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>

namespace sonavo::app {

namespace {

constexpr int kRand = 10;
constexpr int kBtnWidth = 135;
constexpr int kMaxJahr = 9999;

QString withoutAmpersand(QString AText)
{
    return AText.remove(QLatin1Char('&'));
}

} // namespace

// Anything at code point 0x20 or below counts: space, tab, CR, LF and the other C0 controls. For
// example "\t Abc \n" gives "Abc", and a text of only blanks gives an empty string because first
// reaches last.
QString TrimBlanksAndControls(const QString& AText)
{
    qsizetype first = 0, last = AText.size();
    while (first < last && AText[first].unicode() <= 0x20)
        ++first;
    while (last > first && AText[last - 1].unicode() <= 0x20)
        --last;
    return AText.mid(first, last - first);
}

// For example " 1987 " gives 1987, while "abc" and "1987a" fail to parse and give 0. "12345" is
// clamped to 9999 and "-5" to 0.
int JahrPosition(const QString& AJahr)
{
    bool ok = false;
    const qlonglong v = AJahr.trimmed().toLongLong(&ok);
    if (!ok) return 0;
    return int(std::clamp<qlonglong>(v, 0, kMaxJahr));
}

TMetaDlg::TMetaDlg(QWidget* AOwner, const sonavo::library::TAudioFile& AAudioFile) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TMetaDlg"));
    auto makeLabel = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // The filter on the labels lets a mouse click on a label move the focus to its field.
        l->installEventFilter(this);
        return l;
    };
    Lbl1Artist = makeLabel("Lbl1Artist");
    Lbl2Titel = makeLabel("Lbl2Titel");
    Lbl3Album = makeLabel("Lbl3Album");
    Lbl4Jahr = makeLabel("Lbl4Jahr");

    // The vertical bar separates fields in the program's files: it never enters a text.
    const QRegularExpression noBar(QStringLiteral("[^|]*"));
    // The validator must match the whole text, so any text containing '|' is refused. The
    // validator is parented to its edit and goes with it.
    auto makeEdit = [this, &noBar](const char* name, int tag) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty("tag", tag);
        e->setValidator(new QRegularExpressionValidator(noBar, e));
        e->installEventFilter(this);
        // Every text change re-evaluates whether OK may be pressed.
        connect(e, &QLineEdit::textChanged, this, &TMetaDlg::OkRegel);
        return e;
    };
    Le1Artist = makeEdit("Le1Artist", 1);
    Le2Titel = makeEdit("Le2Titel", 2);
    Le3Album = makeEdit("Le3Album", 3);
    Le4Jahr = new QSpinBox(this);
    Le4Jahr->setObjectName(QStringLiteral("Le4Jahr"));
    Le4Jahr->setProperty("tag", 4);
    Le4Jahr->setRange(0, kMaxJahr);
    Le4Jahr->setGroupSeparatorShown(false);
    Le4Jahr->setValue(0);
    Le4Jahr->installEventFilter(this);

    Lbl1Artist->setBuddy(Le1Artist);
    Lbl2Titel->setBuddy(Le2Titel);
    Lbl3Album->setBuddy(Le3Album);
    Lbl4Jahr->setBuddy(Le4Jahr);

    Btn1Ok = new QPushButton(this);
    Btn1Ok->setObjectName(QStringLiteral("Btn1Ok"));
    Btn1Ok->setDefault(true);
    Btn1Ok->setAutoDefault(true);
    Btn2Abbrechen = new QPushButton(this);
    Btn2Abbrechen->setObjectName(QStringLiteral("Btn2Abbrechen"));
    Btn2Abbrechen->setAutoDefault(false);
    connect(Btn1Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn2Abbrechen, &QPushButton::clicked, this, &QDialog::reject);

    CaptionZuweisen(AAudioFile.Pfad());
    Le1Artist->setText(AAudioFile.Artist());
    Le2Titel->setText(AAudioFile.Titel());
    Le3Album->setText(AAudioFile.Album());
    // An unparsable or missing year shows as 0 in the spin box.
    Le4Jahr->setValue(JahrPosition(AAudioFile.Year()));
    // Called explicitly because setText with an empty title on an already empty edit emits no
    // textChanged, and OK must still start disabled.
    OkRegel();
}

void TMetaDlg::CaptionZuweisen(const QString& APfad)
{
    setWindowTitle(QStringLiteral("Eigenschaften bearbeiten: \"%1\"").arg(APfad));
    // Rows and captions are parallel arrays, so a fifth field needs entries in both.
    const std::pair<QLabel*, QWidget*> rows[] = {
        {Lbl1Artist, Le1Artist}, {Lbl2Titel, Le2Titel}, {Lbl3Album, Le3Album}, {Lbl4Jahr, Le4Jahr}};
    const QString captions[] = {QStringLiteral("&Interpret:"), QStringLiteral("&Titel:"),
                                QStringLiteral("A&lbum:"), QStringLiteral("&Jahr:")};
    for (size_t i = 0; i < std::size(rows); ++i) {
        rows[i].first->setText(captions[i]);
        // The accessible name drops the accelerator '&', so "A&lbum:" is read as "Album:".
        rows[i].second->setAccessibleName(withoutAmpersand(captions[i]));
    }
    Btn1Ok->setText(QStringLiteral("O&K"));
    Btn2Abbrechen->setText(QStringLiteral("&Abbrechen"));
}

void TMetaDlg::SchriftartZuweisen(const QFont& AFont, const QColor& ABackground)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl1Artist, Lbl2Titel, Lbl3Album, Lbl4Jahr, Le1Artist,
                                                      Le2Titel, Le3Album, Le4Jahr, Btn1Ok, Btn2Abbrechen})
        w->setFont(AFont);
    QPalette p = palette();
    p.setColor(QPalette::Window, ABackground);
    setPalette(p);
    // Without auto-fill the Window colour in the palette would not be painted behind the dialog.
    setAutoFillBackground(true);
    SchalterEinrichten();
}

void TMetaDlg::SchalterEinrichten()
{
    const QFont& font = Le1Artist->font();
    const int editH = ControlHeightForFont(font, TControlKind::Edit);
    const int buttonH = ControlHeightForFont(Btn1Ok->font(), TControlKind::Button);
    const int labelH = LabelHeight(font);
    // Every edit is as wide as twenty "n" characters in the edit font.
    const int editW = TextWidthForFont(font, QString(20, QLatin1Char('n')));
    auto labelW = [&](QLabel* l) { return TextWidthForFont(font, withoutAmpersand(l->text())); };

    // First row: three labelled edits, 10 pixels apart.
    int x = kRand;
    const int y1 = kRand;
    // Worked example with labels 70, 50 and 60 pixels wide and edits 180: the edits start at x 80,
    // 320 and 570, and x ends at 760, which already includes the right margin.
    for (const auto& [label, edit] : {std::pair<QLabel*, QWidget*>{Lbl1Artist, Le1Artist},
                                      std::pair<QLabel*, QWidget*>{Lbl2Titel, Le2Titel},
                                      std::pair<QLabel*, QWidget*>{Lbl3Album, Le3Album}}) {
        // The label is centred vertically on its edit's height.
        label->setGeometry(x, y1 + (editH - labelH) / 2, labelW(label), labelH);
        x += label->width();
        edit->setGeometry(x, y1, editW, editH);
        x += editW + kRand;
    }
    const int clientW = x;
    // Second row: the year, a quarter of the artist field (wide enough for four digits and the buttons).
    const int y2 = y1 + editH + kRand;
    Lbl4Jahr->setGeometry(kRand, y2 + (editH - labelH) / 2, labelW(Lbl4Jahr), labelH);
    const int jahrW = std::max(editW / 4, Le4Jahr->sizeHint().width());
    Le4Jahr->setGeometry(Lbl4Jahr->x() + Lbl4Jahr->width(), y2, jahrW, editH);
    // The buttons in a row below with equal gaps.
    const int y3 = y2 + editH + kRand;
    const int btnW =
        std::max(kBtnWidth, TextWidthForFont(Btn2Abbrechen->font(), QStringLiteral("AbbrechenMM")));
    // The free width is split into three equal gaps around the two buttons. With clientW 760 and
    // btnW 135, the gap is (760 - 270) / 3 = 163.
    const int gap = std::max(kRand, (clientW - 2 * btnW) / 3);
    Btn1Ok->setGeometry(gap, y3, btnW, buttonH);
    Btn2Abbrechen->setGeometry(2 * gap + btnW, y3, btnW, buttonH);
    // The width never shrinks below the first row. In the example max(760, 3·163 + 270 = 759)
    // gives 760.
    setFixedSize(std::max(clientW, 3 * gap + 2 * btnW), y3 + buttonH + kRand);
}

void TMetaDlg::FensterEinrichten()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    // Centred on the screen's available area, so panels and taskbars are left out.
    const QRect g = s->availableGeometry();
    move(g.topLeft() + CentredTopLeft(g.size(), frameGeometry().size()));
}

TMetaTexts TMetaDlg::Ergebnis() const
{
    return {TrimBlanksAndControls(Le1Artist->text()), TrimBlanksAndControls(Le2Titel->text()),
            TrimBlanksAndControls(Le3Album->text()), QString::number(Le4Jahr->value())};
}

void TMetaDlg::OkRegel()
{
    // A title made only of whitespace counts as empty.
    Btn1Ok->setEnabled(!Le2Titel->text().trimmed().isEmpty());
}

void TMetaDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous show, such as restoring from minimised, keeps the caret and selection the user
    // had.
    if (AEvent->spontaneous()) return;
    SchalterEinrichten();
    FensterEinrichten();
    OkRegel();
    Le1Artist->setFocus(Qt::OtherFocusReason);
    // Selecting the whole artist text lets typing replace it at once.
    Le1Artist->selectAll();
}

QWidget* TMetaDlg::FieldOfLabel(QObject* ALabel) const
{
    // Only a label with a buddy leads to a field; anything else gives nullptr.
    if (auto* l = qobject_cast<QLabel*>(ALabel)) return l->buddy();
    return nullptr;
}

// An empty name marks an object as not one of the four fields. The key handling below relies on
// that.
QString TMetaDlg::FieldName(QObject* AField) const
{
    if (AField == Le1Artist) return QStringLiteral("Interpret");
    if (AField == Le2Titel) return QStringLiteral("Titel");
    if (AField == Le3Album) return QStringLiteral("Album");
    if (AField == Le4Jahr) return QStringLiteral("Jahr");
    return {};
}

bool TMetaDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        if (QWidget* field = FieldOfLabel(AWatched)) {
            field->setFocus(Qt::MouseFocusReason);
            // The click is consumed so the label does nothing else with it.
            return true;
        }
        break;
    case QEvent::FocusIn: {
        // A field that keeps its focus while the window is activated again was named already.
        const auto reason = static_cast<QFocusEvent*>(AEvent)->reason();
        // Also skipped when the focus returns from a popup such as a context menu.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        // Orca names a labelled field with a text itself.
        if (const QString name = FieldName(AWatched);
            !name.isEmpty() && OnSpeak && !speech::ScreenReaderNamesField(AWatched))
            OnSpeak(name);
        break;
    }
    case QEvent::FocusOut:
        // Leaving the year writes the up-down's position back as its text (an emptied field shows it again).
        if (AWatched == Le4Jahr) Le4Jahr->setValue(Le4Jahr->value());
        break;
    case QEvent::KeyPress: {
        if (FieldName(AWatched).isEmpty()) break;
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Enter while OK is disabled never closes the dialog. In the title field it is swallowed
        // silently; elsewhere it beeps and sends the user to the title, the field that blocks OK.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !Btn1Ok->isEnabled()) {
            if (AWatched == Le2Titel) return true;
            QApplication::beep();
            Le2Titel->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // The edits' validators already refuse '|'; this adds the audible beep. The year field
        // only takes digits, so it is left out.
        if (key->text() == QLatin1String("|") && AWatched != Le4Jahr) {
            QApplication::beep();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

} // namespace sonavo::app
