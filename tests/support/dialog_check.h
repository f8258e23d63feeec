#pragma once
// The check every dialog of the program passes: each control the keyboard reaches has a name the
// screen reader says (its own accessible name or the text of a label that names it), and Tab from
// the first control visits every one and comes back to it.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace sonavo::test {

inline QString SpokenName(QWidget* w)
{
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
    for (QLabel* label : w->window()->findChildren<QLabel*>())
        if (label->buddy() == w && !label->text().isEmpty()) return label->text();
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) return a->text(QAccessible::Name);
    return {};
}

// Problems found, one line each; empty when the dialog passes. The dialog must be shown.
inline QStringList DialogAccessibilityProblems(QWidget* dialog)
{
    QStringList problems;
    QList<QWidget*> reachable;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->isVisibleTo(dialog) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            reachable << w;
    for (QWidget* w : reachable)
        if (SpokenName(w).trimmed().isEmpty())
            problems << QStringLiteral("no name: %1 (%2)").arg(w->objectName(), w->metaObject()->className());
    if (reachable.isEmpty()) return problems;
    // Follow the tab chain from the first control until it comes round.
    QSet<QWidget*> visited;
    QWidget* first = reachable.first();
    QWidget* w = first;
    for (int steps = 0; steps < 1000; ++steps) {
        visited.insert(w);
        do {
            w = w->nextInFocusChain();
        } while (w != first && !reachable.contains(w));
        if (w == first) break;
    }
    if (w != first) problems << QStringLiteral("the tab order does not come back to its start");
    for (QWidget* r : reachable)
        if (!visited.contains(r)) problems << QStringLiteral("not reached by Tab: %1").arg(r->objectName());
    return problems;
}

} // namespace sonavo::test
