/*
 * Runs the library search dialog: text fields for terms, artist, title and album, a year spin box,
 * a case checkbox and Search, Clear and Cancel buttons. SetSearchSettings loads a search and
 * GetSearchSettings returns it trimmed. Two rules keep the state consistent: SuchenRegel enables
 * Search while any field holds something, and BegriffeRegel makes the other four fields read-only
 * while terms are present. One event filter on all labels and fields moves focus on a label click,
 * screens keys through KeyInField, speaks a field's name on entry and re-applies the terms lock
 * when the terms field is left. SchalterEinrichten places every control from font metrics on each
 * font change and on each show the program makes.
 */
#include "dialogs/search_dlg.h"

#include "layout.h"
#include "speech/field_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>

namespace sonavo::app {

namespace {

// Margin in pixels around and between controls, and the smallest button width; longer captions
// widen all three buttons alike.
constexpr int kRand = 10;
constexpr int kBtnWidth = 135;

// Both tables are indexed by tag and must stay in the order of Field(): kNames is spoken on entry,
// kLabels carries the mnemonic shown on the label.
const char* const kNames[5] = {"Begriffe", "Interpret", "Titel", "Album", "Jahr"};
const char* const kLabels[5] = {"&Begriffe:", "&Interpret:", "&Titel:", "A&lbum:", "&Jahr:"};

// Drops every '&', so "A&lbum:" becomes "Album:" for measuring and for the accessible name.
QString withoutMnemonic(QString s)
{
    return s.remove(QLatin1Char('&'));
}

} // namespace

const QString TSearchDlg::kBegriffeFrage = QStringLiteral(
    "Interpret, Titel, Album und Jahr können nur dann geändert werden, wenn keine Begriffe eingetippt "
    "wurden!\r  Sollen die Begriffe geleert werden?");

// Walks inward from both ends past code units up to U+0020; "\t abc \r" gives "abc", and an
// all-blank text gives an empty one because b meets e. U+00A0 and other spaces above U+0020 are
// kept.
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

TSearchDlg::TSearchDlg(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TSearchDlg"));
    // The settings file keeps the search as one text divided by "|": a bar never enters a field,
    // whether typed, pasted or dropped.
    const QRegularExpression noBar(QStringLiteral("[^|]*"));
    auto edit = [this, &noBar](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setValidator(new QRegularExpressionValidator(noBar, e));
        return e;
    };
    Le0Begriffe = edit("Le0Begriffe");
    Le1Artist = edit("Le1Artist");
    Le2Titel = edit("Le2Titel");
    Le3Album = edit("Le3Album");
    // 0 is the "no year" value: SuchenRegel counts only a year above 0 as a condition. Without
    // group separators a year such as 1999 shows as four plain digits.
    Le4Jahr = new QSpinBox(this);
    Le4Jahr->setObjectName(QStringLiteral("Le4Jahr"));
    Le4Jahr->setRange(0, 9999);
    Le4Jahr->setGroupSeparatorShown(false);
    Le4Jahr->setValue(0);
    CBox1GrossKlein = new QCheckBox(this);
    CBox1GrossKlein->setObjectName(QStringLiteral("CBox1GrossKlein"));
    Btn1Suchen = new QPushButton(this);
    Btn1Suchen->setObjectName(QStringLiteral("Btn1Suchen"));
    // Only Suchen is default; the other two never become default on focus, so Enter still runs the
    // search while one of them has focus.
    Btn1Suchen->setDefault(true);
    Btn2Leeren = new QPushButton(this);
    Btn2Leeren->setObjectName(QStringLiteral("Btn2Leeren"));
    Btn2Leeren->setAutoDefault(false);
    Btn3Abbrechen = new QPushButton(this);
    Btn3Abbrechen->setObjectName(QStringLiteral("Btn3Abbrechen"));
    Btn3Abbrechen->setAutoDefault(false);
    // Each label is the buddy of its field, so its mnemonic focuses the field; labels and fields
    // both pass through eventFilter, which relies on these filters for clicks, keys and focus.
    for (int tag = 0; tag < 5; ++tag) {
        Lbl[tag] = new QLabel(this);
        Lbl[tag]->setObjectName(QStringLiteral("Lbl%1").arg(tag));
        Lbl[tag]->setBuddy(Field(tag));
        Lbl[tag]->installEventFilter(this);
        Field(tag)->setProperty("tag", tag);
        Field(tag)->installEventFilter(this);
    }
    // Only the four line edits and the year drive SuchenRegel; the terms lock is not tied to any
    // signal and is re-applied on leaving the terms field, on show, on load and on clearing.
    for (int tag = 0; tag < 4; ++tag)
        connect(TextOf(tag), &QLineEdit::textChanged, this, &TSearchDlg::SuchenRegel);
    connect(Le4Jahr, &QSpinBox::valueChanged, this, &TSearchDlg::SuchenRegel);
    connect(Btn1Suchen, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn2Leeren, &QPushButton::clicked, this, &TSearchDlg::Leeren);
    connect(Btn3Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(Le0Begriffe, Le1Artist);
    setTabOrder(Le1Artist, Le2Titel);
    setTabOrder(Le2Titel, Le3Album);
    setTabOrder(Le3Album, Le4Jahr);
    setTabOrder(Le4Jahr, CBox1GrossKlein);
    setTabOrder(CBox1GrossKlein, Btn1Suchen);
    setTabOrder(Btn1Suchen, Btn2Leeren);
    setTabOrder(Btn2Leeren, Btn3Abbrechen);
    // Captions come first because SchalterEinrichten measures label and button texts.
    CaptionZuweisen();
    SchalterEinrichten();
}

// Tags 0 to 3 are the line edits; tag 4, and any other value, gives the year spin box.
QWidget* TSearchDlg::Field(int tag) const
{
    switch (tag) {
    case 0:
        return Le0Begriffe;
    case 1:
        return Le1Artist;
    case 2:
        return Le2Titel;
    case 3:
        return Le3Album;
    default:
        return Le4Jahr;
    }
}

// Callers pass only 0 to 4. For the year this is the spin box's inner line edit, so read-only
// state and key events can be handled like the other fields.
QLineEdit* TSearchDlg::TextOf(int tag) const
{
    return tag == 4 ? Le4Jahr->findChild<QLineEdit*>() : static_cast<QLineEdit*>(Field(tag));
}

// Maps both the spin box and its inner line edit to tag 4; labels and all other objects give -1.
int TSearchDlg::TagOf(QObject* watched) const
{
    for (int tag = 0; tag < 5; ++tag)
        if (watched == Field(tag) || watched == TextOf(tag)) return tag;
    return -1;
}

void TSearchDlg::CaptionZuweisen()
{
    setWindowTitle(QStringLiteral("Durchsuche Mediathek"));
    for (int tag = 0; tag < 5; ++tag) {
        Lbl[tag]->setText(QString::fromUtf8(kLabels[tag]));
        // Until speech names a field on entry, the screen reader reads this name.
        Field(tag)->setAccessibleName(withoutMnemonic(Lbl[tag]->text()));
    }
    CBox1GrossKlein->setText(QStringLiteral("&Groß-/Kleinschreibung beachten"));
    Btn1Suchen->setText(QStringLiteral("&Suchen"));
    Btn2Leeren->setText(QStringLiteral("L&eeren"));
    Btn3Abbrechen->setText(QStringLiteral("&Abbrechen"));
}

// The colour becomes the Base role, the background of the five fields only; the relayout follows
// because every height and width comes from the font.
void TSearchDlg::SchriftartZuweisen(const QFont& font, const QColor& color)
{
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    for (int tag = 0; tag < 5; ++tag)
        Field(tag)->setPalette(p);
    SchalterEinrichten();
}

// Example with clientW = 445 and buttons at 135: thirdW = (445 - 10) / 3 = 145, so the second row
// starts at x = 10, 155 and 300, and the button gap is (445 - 405) / 4 = 10.
void TSearchDlg::SchalterEinrichten()
{
    const QFont f = font();
    const int editH = ControlHeightForFont(f, TControlKind::Edit);
    const int btnH = ControlHeightForFont(f, TControlKind::Button);
    const int checkH = ControlHeightForFont(f, TControlKind::CheckBox);
    auto labelW = [&](int tag) { return TextWidthForFont(f, withoutMnemonic(Lbl[tag]->text())); };
    int btnW = kBtnWidth;
    for (QPushButton* b : {Btn1Suchen, Btn2Leeren, Btn3Abbrechen})
        btnW = std::max(btnW, TextWidthForFont(f, withoutMnemonic(b->text()) + QStringLiteral("MM")));
    // Three fields with their labels in the second row; the row decides the width.
    const int fieldW = std::max(TextWidthForFont(f, QStringLiteral("MMMMMMMMMMMM")), 120);
    int rowW = kRand;
    for (int tag = 1; tag <= 3; ++tag)
        rowW += labelW(tag) + fieldW + kRand;
    // The dialog is at least as wide as the second row and as three buttons with four margins (445
    // at the minimum width of 135).
    const int clientW = std::max(rowW, 3 * btnW + 4 * kRand);
    const int thirdW = (clientW - kRand) / 3;
    int y = kRand;
    Lbl[0]->setGeometry(kRand, y, labelW(0), editH);
    Le0Begriffe->setGeometry(kRand + labelW(0), y, clientW - 2 * kRand - labelW(0), editH);
    y += editH + kRand;
    for (int tag = 1; tag <= 3; ++tag) {
        const int x = kRand + (tag - 1) * thirdW;
        Lbl[tag]->setGeometry(x, y, labelW(tag), editH);
        Field(tag)->setGeometry(x + labelW(tag), y, thirdW - kRand - labelW(tag), editH);
    }
    // Read only after the second row is placed, since the year's width is taken from the artist
    // field.
    const int artistW = Le1Artist->width();
    y += editH + kRand;
    Lbl[4]->setGeometry(kRand, y, labelW(4), editH);
    Le4Jahr->setGeometry(kRand + labelW(4), y, std::max(artistW / 4, TextWidthForFont(f, "99999") + 24),
                         editH);
    // Edit and check box heights are both font height + 8, so the vertical offset is 0; the box
    // runs from 2 * kRand right of the year to about kRand before the right edge.
    CBox1GrossKlein->setGeometry(Le4Jahr->geometry().right() + 1 + 2 * kRand, y + (editH - checkH) / 2,
                                 clientW - Le4Jahr->geometry().right() - 3 * kRand, checkH);
    y += editH + kRand;
    // Spreads the spare width evenly into the four gaps before, between and after the buttons.
    const int gap = (clientW - 3 * btnW) / 4;
    int x = gap;
    for (QPushButton* b : {Btn1Suchen, Btn2Leeren, Btn3Abbrechen}) {
        b->setGeometry(x, y, btnW, btnH);
        x += btnW + gap;
    }
    // The size follows from the font alone, so the user cannot resize the dialog.
    setFixedSize(clientW, y + btnH + kRand);
}

void TSearchDlg::FensterEinrichten()
{
    // Falls back to the primary screen when the dialog has none yet; centres the frame, title bar
    // included, and moves nothing when no screen is found.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.topLeft() + CentredTopLeft(g.size(), frameGeometry().size()));
    }
}

void TSearchDlg::SetSearchSettings(const settings::TSearchSettings& s)
{
    Le0Begriffe->setText(s.Begriffe);
    Le1Artist->setText(s.Interpret);
    Le2Titel->setText(s.Titel);
    Le3Album->setText(s.Album);
    Le4Jahr->setValue(s.Jahr);
    CBox1GrossKlein->setChecked(s.CBoxGrossKlein);
    // Applies both rules right after loading; the terms lock in particular follows no signal and
    // would otherwise stay as it was.
    SuchenRegel();
    BegriffeRegel();
}

settings::TSearchSettings TSearchDlg::GetSearchSettings() const
{
    settings::TSearchSettings s;
    s.Begriffe = TrimControls(Le0Begriffe->text());
    s.Interpret = TrimControls(Le1Artist->text());
    s.Titel = TrimControls(Le2Titel->text());
    s.Album = TrimControls(Le3Album->text());
    s.Jahr = Le4Jahr->value();
    s.CBoxGrossKlein = CBox1GrossKlein->isChecked();
    return s;
}

// Blank-only text counts as empty: "  " in every field with year 0 leaves Search disabled.
void TSearchDlg::SuchenRegel()
{
    Btn1Suchen->setEnabled(!TrimControls(Le1Artist->text()).isEmpty() ||
                           !TrimControls(Le2Titel->text()).isEmpty() ||
                           !TrimControls(Le3Album->text()).isEmpty() || Le4Jahr->value() > 0 ||
                           !TrimControls(Le0Begriffe->text()).isEmpty());
}

void TSearchDlg::BegriffeRegel()
{
    // The lock is decided on trimmed terms, so spaces alone do not lock the other fields.
    const bool locked = !TrimControls(Le0Begriffe->text()).isEmpty();
    for (int tag = 1; tag <= 3; ++tag)
        TextOf(tag)->setReadOnly(locked);
    // A read-only spin box also turns its up-down buttons off.
    Le4Jahr->setReadOnly(locked);
}

// Clearing the texts and setting the year to 0 updates Search through the signals; the case
// checkbox keeps its state, and the lock is lifted because the terms are now empty.
void TSearchDlg::Leeren()
{
    for (int tag = 0; tag < 4; ++tag)
        TextOf(tag)->clear();
    Le4Jahr->setValue(0);
    BegriffeRegel();
    Le0Begriffe->setFocus();
}

void TSearchDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows from the window system are skipped, so only a show by the program re-lays out,
    // centres, and focuses the terms with all text selected for overtyping.
    if (event->spontaneous()) return;
    SchalterEinrichten();
    FensterEinrichten();
    SuchenRegel();
    BegriffeRegel();
    Le0Begriffe->setFocus();
    Le0Begriffe->selectAll();
}

// Returns true when the key must be swallowed. Keys without text or with Ctrl, Alt or Meta pass as
// shortcuts; printable text or Backspace into a locked field asks whether to clear the terms, and
// "No" or closing the box swallows the key.
bool TSearchDlg::KeyInField(int tag, QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The settings file keeps the search as one text divided by "|".
    if (text.contains(u'|')) {
        QApplication::beep();
        return true;
    }
    const bool typed = text[0].isPrint() || key->key() == Qt::Key_Backspace;
    const bool readOnly = tag == 4 ? Le4Jahr->isReadOnly() : TextOf(tag)->isReadOnly();
    if (!typed || !readOnly) return false;
    // No is the default, so a hasty Enter keeps the terms.
    const auto answer = QMessageBox::question(this, windowTitle(), kBegriffeFrage,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return true;
    Le0Begriffe->clear();
    BegriffeRegel();
    return false; // the key goes on to the field, which takes it now
}

bool TSearchDlg::eventFilter(QObject* watched, QEvent* event)
{
    for (int tag = 0; tag < 5; ++tag) {
        // Labels are checked first because TagOf gives -1 for them; the click only moves focus and
        // is swallowed.
        if (watched == Lbl[tag] && event->type() == QEvent::MouseButtonPress) {
            Field(tag)->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    const int tag = TagOf(watched);
    if (tag < 0) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // The spin box hands its keys to its line edit without the filter: it decides itself.
        if (tag == 4 && watched != Le4Jahr) break;
        if (KeyInField(tag, static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::FocusIn:
        // Orca names a labelled field with a text itself.
        if (watched == Field(tag) && !speech::ScreenReaderNamesField(watched))
            emit Speak(QString::fromLatin1(kNames[tag]));
        break;
    case QEvent::FocusOut:
        // The lock follows the terms only from here, when the terms field is left, not with each
        // keystroke.
        if (tag == 0) BegriffeRegel();
        // The year's text shows the up-down's position again.
        if (tag == 4 && watched == Le4Jahr) Le4Jahr->setValue(Le4Jahr->value());
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sonavo::app
