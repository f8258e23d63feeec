/*
 * Holds the fixed table of named background colours and the modal dialog that picks one by its
 * list row. HintergrundName and HintergrundColor look up the same table after ValidHintergrundNr
 * has mapped the number into range. The dialog's layout is computed, not designed:
 * SchalterEinrichten sizes the buttons from their font and captions, places the list and buttons
 * from FBtnWidth and FRand, fixes the dialog size and then centres it through FensterEinrichten.
 * When the dialog is shown, the current row is stored in MerkItemIndex, and rejecting the dialog
 * restores it, so HintergrundNr after a cancel still gives the earlier choice.
 */
#include "dialogs/hintergrund.h"

#include "layout.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace sonavo::app {

namespace {
// Each colour is a display name and its RGB components; the row in the table is the scheme's
// number.
struct TScheme
{
    const char* Name;
    int R, G, B;
};
// The order of this table is the order of the list rows and the numbers stored for a scheme.
constexpr TScheme kSchemes[kHintergrundCount] = {
    {"Schwarz", 0, 0, 0},          {"Weiß", 255, 255, 255},     {"Gelb", 255, 255, 0},
    {"Blau", 0, 0, 255},           {"Marineblau", 0, 0, 128},   {"Himmelblau", 166, 202, 240},
    {"Blaugrün", 0, 128, 128},     {"Grün", 0, 128, 0},         {"Minzgrün", 192, 220, 192},
    {"Gelbgrün", 0, 255, 0},       {"Olivgrün", 128, 128, 0},   {"Grau", 128, 128, 128},
    {"Dunkelgrau", 128, 128, 128}, {"Hellgrau", 192, 192, 192}, {"Rot", 255, 0, 0},
    {"Purpur", 128, 0, 128},       {"Lila", 255, 0, 255},       {"Silber", 192, 192, 192},
    {"Braun", 128, 0, 0}};
} // namespace

// Maps any number outside the table to 0: for example -1 and 19 give 0, while 18 stays 18.
int ValidHintergrundNr(int nr)
{
    return nr < 0 || nr >= kHintergrundCount ? 0 : nr;
}

QString HintergrundName(int nr)
{
    return QString::fromUtf8(kSchemes[ValidHintergrundNr(nr)].Name);
}

QColor HintergrundColor(int nr)
{
    const TScheme& s = kSchemes[ValidHintergrundNr(nr)];
    return QColor(s.R, s.G, s.B);
}

THintergrundForm::THintergrundForm(QWidget* owner, int btnWidth, int rand)
    : QDialog(owner), FBtnWidth(btnWidth), FRand(rand)
{
    setObjectName(QStringLiteral("THintergrundForm"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->installEventFilter(this);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // OK and Cancel only close the dialog. The caller reads HintergrundNr afterwards.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Every rejection, whether by the button, Escape or closing the window, goes through Cancelled
    // and puts the remembered row back.
    connect(this, &QDialog::rejected, this, &THintergrundForm::Cancelled);
    CaptionZuweisen(QStringLiteral("Schrifthintergrund wählen"), QStringLiteral("O&K"),
                    QStringLiteral("&Abbrechen"));
    // The starting row 1 matches MerkItemIndex's initial value, so a cancel before any show keeps
    // it.
    SetHintergrundNr(1);
}

void THintergrundForm::CaptionZuweisen(const QString& caption, const QString& btn1, const QString& btn2)
{
    setWindowTitle(caption);
    Button1->setText(btn1);
    Button2->setText(btn2);
    // Clearing the list resets the current row, so it is saved and restored. On the constructor's
    // first call the list is still empty and keep is -1, so nothing is restored.
    const int keep = ListBox1->currentRow();
    ListBox1->clear();
    for (int i = 0; i < kHintergrundCount; ++i)
        ListBox1->addItem(HintergrundName(i));
    ListBox1->setAccessibleName(caption);
    if (keep >= 0) ListBox1->setCurrentRow(keep);
}

void THintergrundForm::SchriftartZuweisen(const QFont& font, const QColor& color)
{
    ListBox1->setFont(font);
    QPalette p = ListBox1->palette();
    p.setColor(QPalette::Base, color);
    ListBox1->setPalette(p);
    // The buttons take family, size, bold and italic from the font, but not its colour, and keep
    // their own palette.
    for (QPushButton* b : {Button1, Button2}) {
        QFont f = b->font();
        f.setFamily(font.family());
        f.setPointSizeF(font.pointSizeF());
        f.setBold(font.bold());
        f.setItalic(font.italic());
        b->setFont(f);
    }
    SchalterEinrichten();
}

void THintergrundForm::SchalterEinrichten()
{
    QString longest;
    // The first pass sets heights and finds the longest caption without its accelerator '&'.
    for (QPushButton* b : {Button1, Button2}) {
        b->setFixedHeight(ControlHeightForFont(b->font(), TControlKind::Button));
        b->setFixedWidth(FBtnWidth);
        QString c = b->text();
        c.remove(QLatin1Char('&'));
        if (c.size() > longest.size()) longest = c;
    }
    for (QPushButton* b : {Button1, Button2})
        b->setFixedWidth(std::max(FBtnWidth, TextWidthForFont(b->font(), longest + QStringLiteral("MM"))));
    Button1->move(FRand, 0);
    // Button2 sits one Rand gap right of Button1. With Rand 10 and width 135, Button1 is at x 10,
    // Button2 at 20 + 135 = 155, and the client width is 155 + 135 + 10 = 300.
    Button2->move(2 * Button1->x() + Button1->width(), 0);
    const int clientW = Button2->x() + Button2->width() + Button1->x();
    // The list spans the client width minus both margins (280 in that example) and is 20 text
    // lines tall.
    ListBox1->setGeometry(FRand, FRand, clientW - 2 * FRand, 20 * QFontMetrics(ListBox1->font()).height());
    // geometry().bottom() is the last pixel row, so adding 1 gives the list's lower edge, and the
    // buttons start one Rand below it.
    const int btnTop = ListBox1->geometry().bottom() + 1 + FRand;
    Button1->move(Button1->x(), btnTop);
    Button2->move(Button2->x(), btnTop);
    setFixedSize(clientW, btnTop + Button1->height() + FRand);
    FensterEinrichten();
}

void THintergrundForm::FensterEinrichten()
{
    // Before the dialog has a screen of its own, the primary screen is used. With no screen at all
    // the position is left unchanged.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.topLeft() + CentredTopLeft(g.size(), frameGeometry().size()));
    }
}

int THintergrundForm::HintergrundNr() const
{
    // With no current row (-1), scheme 0 is reported.
    return std::max(0, ListBox1->currentRow());
}

void THintergrundForm::SetHintergrundNr(int value)
{
    ListBox1->setCurrentRow(ValidHintergrundNr(value));
}

void THintergrundForm::SetBtnWidth(int value)
{
    // Changing either measure lays the dialog out again at once.
    FBtnWidth = value;
    SchalterEinrichten();
}

void THintergrundForm::SetRand(int value)
{
    FRand = value;
    SchalterEinrichten();
}

void THintergrundForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from the taskbar, keep the selection and layout the
    // user has. Only a show requested by the program lays out again and remembers the row for a
    // later cancel.
    if (!event->spontaneous()) {
        SchalterEinrichten();
        MerkItemIndex = HintergrundNr();
        ListBox1->setFocus();
    }
}

bool THintergrundForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1 && event->type() == QEvent::FocusIn) {
        // Screen readers name the list on entry but not its chosen colour: the current item is
        // reported as focused once the list has the focus (and the dialog is the active window).
        QPointer<QListWidget> list(ListBox1);
        // Deferred until the focus change has finished. The QPointer and the checks drop the
        // announcement if the list is gone, lost the focus meanwhile, or no assistive tool is
        // listening.
        QTimer::singleShot(0, this, [list] {
            if (!list || !list->hasFocus() || !QAccessible::isActive()) return;
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
            if (QAccessibleInterface* item = view ? view->child(list->currentRow()) : nullptr) {
                QAccessibleEvent focus(item, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        });
    }
    // The filter never consumes the event; the list still handles its focus normally.
    return QDialog::eventFilter(watched, event);
}

void THintergrundForm::Cancelled()
{
    SetHintergrundNr(MerkItemIndex);
}

} // namespace sonavo::app
