/*
 * The dialog asks how many random titles to add, with optional duration and year limits, and
 * exchanges its values with TRandomSettings through SetRandomSettings and GetRandomSettings.
 * TStepSpinBox is a QSpinBox whose PageUp and PageDown jump by their own page step. In duration
 * mode it shows seconds as a duration text and takes no typing. Each checkbox enables its pair of
 * fields through UpdateEnabled. Repair keeps the lower bound at or below the upper one when a
 * field is left and again on OK, emitting Speak when an enabled field changed.
 */
#include "dialogs/random_dlg.h"

#include "layout.h"
#include "library/audiofile.h"
#include "status_texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace sonavo::app {

using sonavo::settings::TRandomSettings;

QString RandomAddedText(int ACount)
{
    return QStringLiteral("Zufällig hinzugefügte Titel: ") + GroupedNumber(ACount);
}

TStepSpinBox::TStepSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setAlignment(Qt::AlignCenter);
    // CorrectToNearestValue clamps an out-of-range entry to the nearer bound instead of reverting
    // it: 9000 typed in the count field (max 5000) becomes 5000.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void TStepSpinBox::SetDurationText(bool on)
{
    FDuration = on;
    // A read-only edit leaves only the arrows and keys to change the value.
    lineEdit()->setReadOnly(on);
    setValue(value());
    // The explicit setText makes the shown text follow the new format even though the value is
    // unchanged.
    lineEdit()->setText(textFromValue(value()));
}

void TStepSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
        event->modifiers() == Qt::NoModifier) {
        // PageUp and PageDown move by whole single steps adding up to the page step, at least one.
        // Count: page 25 with step 5 gives 5 steps, so 25. Duration: 15 steps of 1 second. Year: 5
        // steps. With any modifier held, the keys go to QSpinBox's own handling.
        const int steps = std::max(1, FPageStep / std::max(1, singleStep()));
        stepBy(event->key() == Qt::Key_PageUp ? steps : -steps);
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QString TStepSpinBox::textFromValue(int value) const
{
    return FDuration ? sonavo::library::DauerToString(value) : QString::number(value);
}

int TStepSpinBox::valueFromText(const QString& text) const
{
    // For a non-digit text toInt returns 0, which the spin box's range correction then handles.
    if (!FDuration) return text.toInt();
    // The field is not typed into: its text is always the current value's.
    return value();
}

QValidator::State TStepSpinBox::validate(QString& input, int& pos) const
{
    // Duration text is always accepted, since it is never typed. Other fields reject any
    // non-digit, so signs and separators cannot be typed, and the base check handles the range.
    if (FDuration) return QValidator::Acceptable;
    for (const QChar c : input)
        if (!c.isDigit()) return QValidator::Invalid;
    return QSpinBox::validate(input, pos);
}

namespace {

TStepSpinBox* makeSpin(QWidget* parent, const char* name, int min, int max, int step, int page)
{
    auto* s = new TStepSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setSingleStep(step);
    s->SetPageStep(page);
    return s;
}

QLabel* makeLabel(QWidget* parent, const char* name, QWidget* buddy)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // The buddy lets the label's '&' mnemonic move the focus to the field.
    l->setBuddy(buddy);
    return l;
}

} // namespace

TRandomDlg::TRandomDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RandomDlg"));
    // No close-button hint, so the dialog closes only through its buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    // The count runs 5 to 5000 in steps of 5; durations run 1 to 3600 seconds; years run 0 to
    // 9999.
    SeAnzahl = makeSpin(this, "SeAnzahl", 5, 5000, 5, 25);
    LblAnzahl = makeLabel(this, "LblAnzahl", SeAnzahl);
    CBoxDauer = new QCheckBox(this);
    CBoxDauer->setObjectName(QStringLiteral("CBoxDauer"));
    SeMinDauer = makeSpin(this, "SeMinDauer", 1, 3600, 1, 15);
    SeMinDauer->SetDurationText(true);
    LblMinDauer = makeLabel(this, "LblMinDauer", SeMinDauer);
    LblDauerStrich = new QLabel(this);
    SeMaxDauer = makeSpin(this, "SeMaxDauer", 1, 3600, 1, 15);
    SeMaxDauer->SetDurationText(true);
    LblMaxDauer = makeLabel(this, "LblMaxDauer", SeMaxDauer);
    CBoxJahr = new QCheckBox(this);
    CBoxJahr->setObjectName(QStringLiteral("CBoxJahr"));
    SeVonJahr = makeSpin(this, "SeVonJahr", 0, 9999, 1, 5);
    LblVonJahr = makeLabel(this, "LblVonJahr", SeVonJahr);
    LblJahrStrich = new QLabel(this);
    SeBisJahr = makeSpin(this, "SeBisJahr", 0, 9999, 1, 5);
    LblBisJahr = makeLabel(this, "LblBisJahr", SeBisJahr);
    BtnOK = new QPushButton(this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnStandard = new QPushButton(this);
    BtnStandard->setObjectName(QStringLiteral("BtnStandard"));
    BtnAbbrechen = new QPushButton(this);
    BtnAbbrechen->setObjectName(QStringLiteral("BtnAbbrechen"));

    // Five columns: label, field, dash, label, field. The checkboxes and the button row span all
    // five.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->addWidget(LblAnzahl, 0, 0);
    grid->addWidget(SeAnzahl, 0, 1);
    grid->addWidget(CBoxDauer, 1, 0, 1, 5);
    grid->addWidget(LblMinDauer, 2, 0);
    grid->addWidget(SeMinDauer, 2, 1);
    grid->addWidget(LblDauerStrich, 2, 2);
    grid->addWidget(LblMaxDauer, 2, 3);
    grid->addWidget(SeMaxDauer, 2, 4);
    grid->addWidget(CBoxJahr, 3, 0, 1, 5);
    grid->addWidget(LblVonJahr, 4, 0);
    grid->addWidget(SeVonJahr, 4, 1);
    grid->addWidget(LblJahrStrich, 4, 2);
    grid->addWidget(LblBisJahr, 4, 3);
    grid->addWidget(SeBisJahr, 4, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnStandard);
    buttons->addWidget(BtnAbbrechen);
    grid->addLayout(buttons, 5, 0, 1, 5);

    setTabOrder(SeAnzahl, CBoxDauer);
    setTabOrder(CBoxDauer, SeMinDauer);
    setTabOrder(SeMinDauer, SeMaxDauer);
    setTabOrder(SeMaxDauer, CBoxJahr);
    setTabOrder(CBoxJahr, SeVonJahr);
    setTabOrder(SeVonJahr, SeBisJahr);
    setTabOrder(SeBisJahr, BtnOK);
    setTabOrder(BtnOK, BtnStandard);
    setTabOrder(BtnStandard, BtnAbbrechen);

    // The labels are watched for clicks that focus their field, and the spin boxes for FocusOut,
    // which triggers the range repair.
    for (QLabel* l : {LblAnzahl, LblMinDauer, LblMaxDauer, LblVonJahr, LblBisJahr})
        l->installEventFilter(this);
    for (QSpinBox* s : {SeAnzahl, SeMinDauer, SeMaxDauer, SeVonJahr, SeBisJahr})
        s->installEventFilter(this);

    connect(CBoxDauer, &QCheckBox::toggled, this, &TRandomDlg::UpdateEnabled);
    connect(CBoxJahr, &QCheckBox::toggled, this, &TRandomDlg::UpdateEnabled);
    connect(BtnOK, &QPushButton::clicked, this, &TRandomDlg::OkClicked);
    connect(BtnStandard, &QPushButton::clicked, this, &TRandomDlg::Standard);
    connect(BtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    CaptionZuweisen();
    // Starting from the default settings also sets each field's enabled state, through
    // SetRandomSettings.
    SetRandomSettings(TRandomSettings{});
}

void TRandomDlg::CaptionZuweisen()
{
    setWindowTitle(QStringLiteral("Zufallsplaylist erstellen und anhängen"));
    LblAnzahl->setText(QStringLiteral("An&zahl:"));
    CBoxDauer->setText(QStringLiteral("&Dauer begrenzen"));
    LblMinDauer->setText(QStringLiteral("&Min. Dauer:"));
    LblDauerStrich->setText(QStringLiteral("-"));
    LblMaxDauer->setText(QStringLiteral("Ma&x. Dauer:"));
    CBoxJahr->setText(QStringLiteral("&Jahr begrenzen"));
    LblVonJahr->setText(QStringLiteral("&Von Jahr:"));
    LblJahrStrich->setText(QStringLiteral("-"));
    LblBisJahr->setText(QStringLiteral("&Bis Jahr:"));
    BtnOK->setText(QStringLiteral("O&K"));
    BtnStandard->setText(QStringLiteral("&Standard"));
    BtnAbbrechen->setText(QStringLiteral("&Abbrechen"));
    // The names the screen reader says when a field is entered. Orca says a field's label and its
    // name when they differ, so both get the same one text; "Min. Dauer" would be cut at its full stop.
    const std::pair<QLabel*, const char*> names[] = {{LblAnzahl, "Anzahl"},
                                                     {LblMinDauer, "Mindestdauer"},
                                                     {LblMaxDauer, "Höchstdauer"},
                                                     {LblVonJahr, "Von Jahr"},
                                                     {LblBisJahr, "Bis Jahr"}};
    for (const auto& [label, name] : names) {
        label->setAccessibleName(QString::fromUtf8(name));
        // The label and its field get the same text, so the screen reader says it once.
        label->buddy()->setAccessibleName(QString::fromUtf8(name));
    }
}

void TRandomDlg::SchriftartZuweisen(const QFont& font)
{
    setFont(font);
    SchalterEinrichten();
}

void TRandomDlg::SchalterEinrichten()
{
    // The reference text is wide enough for a duration text such as "99:99" plus slack, and every
    // field gets that width so all align.
    const int digits = TextWidthForFont(font(), QStringLiteral("99:99mMM"));
    for (QSpinBox* s : {SeAnzahl, SeMinDauer, SeMaxDauer, SeVonJahr, SeBisJahr})
        s->setMinimumWidth(digits + 30);
    for (QPushButton* b : {BtnOK, BtnStandard, BtnAbbrechen}) {
        b->setFixedHeight(ControlHeightForFont(b->font(), TControlKind::Button));
        // Each button is at least 90 pixels wide (135*2/3), or wider when its text plus "MM" needs
        // more.
        b->setMinimumWidth(
            std::max(135 * 2 / 3, TextWidthForFont(b->font(), b->text() + QStringLiteral("MM"))));
    }
    // Activating the layout first makes sizeHint count the new minimum widths; the fixed size then
    // stops resizing.
    layout()->activate();
    setFixedSize(sizeHint());
}

void TRandomDlg::FensterEinrichten()
{
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.topLeft() + CentredTopLeft(g.size(), frameGeometry().size()));
    }
}

void TRandomDlg::SetRandomSettings(const TRandomSettings& ARandomSettings)
{
    SeAnzahl->setValue(ARandomSettings.Anzahl);
    // The checkboxes are set before the fields. UpdateEnabled is called explicitly because
    // setChecked emits toggled only on a change. setValue clamps out-of-range values, so a stored
    // count of 2 shows as 5.
    CBoxDauer->setChecked(ARandomSettings.CBoxDauer);
    CBoxJahr->setChecked(ARandomSettings.CBoxJahr);
    SeMinDauer->setValue(ARandomSettings.MinDauer);
    SeMaxDauer->setValue(ARandomSettings.MaxDauer);
    SeVonJahr->setValue(ARandomSettings.VonJahr);
    SeBisJahr->setValue(ARandomSettings.BisJahr);
    UpdateEnabled();
}

TRandomSettings TRandomDlg::GetRandomSettings() const
{
    TRandomSettings r;
    r.Anzahl = SeAnzahl->value();
    r.CBoxDauer = CBoxDauer->isChecked();
    r.CBoxJahr = CBoxJahr->isChecked();
    r.MinDauer = SeMinDauer->value();
    r.MaxDauer = SeMaxDauer->value();
    r.VonJahr = SeVonJahr->value();
    r.BisJahr = SeBisJahr->value();
    return r;
}

void TRandomDlg::UpdateEnabled()
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{LblMinDauer, SeMinDauer, LblDauerStrich, LblMaxDauer, SeMaxDauer})
        w->setEnabled(CBoxDauer->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{LblVonJahr, SeVonJahr, LblJahrStrich, LblBisJahr, SeBisJahr})
        w->setEnabled(CBoxJahr->isChecked());
}

// Restores the defaults and selects the whole count, so typing replaces it.
void TRandomDlg::Standard()
{
    SetRandomSettings(TRandomSettings{});
    SeAnzahl->setFocus(Qt::OtherFocusReason);
    SeAnzahl->selectAll();
}

namespace {
// Used as Repair's wrongWay: above(field, other) holds when a lower bound exceeds its upper bound,
// and below when an upper bound falls under its lower bound.
bool above(int field, int other)
{
    return field > other;
}
bool below(int field, int other)
{
    return field < other;
}
} // namespace

void TRandomDlg::Repair(TStepSpinBox* field, TStepSpinBox* other, bool (*wrongWay)(int field, int other))
{
    // What was typed counts, also when the field has not taken it over yet.
    field->interpretText();
    other->interpretText();
    // Only the field changes. Example: with Von Jahr 2025 and Bis Jahr 2020, Von Jahr becomes
    // 2020, and Speak says "Von Jahr auf 2020 gesetzt".
    if (!wrongWay(field->value(), other->value())) return;
    field->setValue(other->value());
    // A limit that is switched off is repaired quietly: it does not count.
    if (field->isEnabled())
        emit Speak(field->accessibleName() + QStringLiteral(" auf ") + field->text() +
                   QStringLiteral(" gesetzt"));
}

void TRandomDlg::OkClicked()
{
    // On OK the lower bound gives way in both ranges, whichever field was edited last, and
    // disabled ranges are repaired too.
    Repair(SeMinDauer, SeMaxDauer, above);
    Repair(SeVonJahr, SeBisJahr, above);
    accept();
}

void TRandomDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing lays out, centres, updates the enabled states, and puts the focus on the count
    // with its text selected.
    SchalterEinrichten();
    FensterEinrichten();
    UpdateEnabled();
    SeAnzahl->setFocus(Qt::OtherFocusReason);
    SeAnzahl->selectAll();
}

bool TRandomDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A click on the label of a switched-off limit does nothing, since its field is disabled.
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && label->buddy() && label->buddy()->isEnabled())
            label->buddy()->setFocus(Qt::MouseFocusReason);
    } else if (event->type() == QEvent::FocusOut) {
        // Range repair when a field is left: the field just left gives way.
        if (watched == SeMinDauer)
            Repair(SeMinDauer, SeMaxDauer, above);
        else if (watched == SeMaxDauer)
            Repair(SeMaxDauer, SeMinDauer, below);
        else if (watched == SeVonJahr)
            Repair(SeVonJahr, SeBisJahr, above);
        else if (watched == SeBisJahr)
            Repair(SeBisJahr, SeVonJahr, below);
    }
    // No event is consumed, so every watched widget still gets the presses and focus changes the
    // filter saw.
    return QDialog::eventFilter(watched, event);
}

} // namespace sonavo::app
