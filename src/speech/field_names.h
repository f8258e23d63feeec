// Input fields that name themselves through the screen reader manager when they get the focus (Orca
// alone says nothing for an empty field).
#pragma once

#include <QObject>
#include <QString>

namespace sonavo::speech {

class TSrdManager;

// From now on, each time `field` receives the focus, `manager.Output(name, false)` runs. The hook lives
// as long as the field; the manager must outlive the field.
void SpeakNameOnFocus(QObject* field, const QString& name, TSrdManager& manager);

} // namespace sonavo::speech
