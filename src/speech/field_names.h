// Input fields that name themselves through the screen reader manager when they get the focus (Orca
// alone says nothing for an empty field).
#pragma once

#include <QObject>
#include <QString>

namespace sonavo::speech {

class TSrdManager;

// Whether the screen reader names the field itself on entry: Orca reads a labelled field that shows a
// text ("Interpret: Abba text"), but nothing for an empty one, and a field without a "text" property
// (a combo box) is taken as unlabelled.
bool ScreenReaderNamesField(const QObject* field);

// From now on, each time `field` receives the focus and the screen reader would not name it itself,
// `manager.Output(name, false)` runs. The hook lives as long as the field; the manager must outlive
// the field.
void SpeakNameOnFocus(QObject* field, const QString& name, TSrdManager& manager);

} // namespace sonavo::speech
