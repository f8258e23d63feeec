/*
 * Speaks a field's name on focus for fields the screen reader leaves unnamed, through a hidden
 * event filter object attached to the field.
 */
#include "speech/field_names.h"

#include "speech/srd_manager.h"

#include <QEvent>
#include <QVariant>

namespace sonavo::speech {

namespace {

class TFieldName : public QObject
{
public:
    // Owned by the field through the QObject parent, so it is deleted with it.
    TFieldName(QObject* field, QString name, TSrdManager& manager)
        : QObject(field), FName(std::move(name)), FManager(manager)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && !ScreenReaderNamesField(parent()))
            FManager.Output(FName, false);
        // False lets the field still receive the event.
        return false;
    }

private:
    QString FName;
    TSrdManager& FManager;
};

} // namespace

bool ScreenReaderNamesField(const QObject* field)
{
    const QVariant text = field ? field->property("text") : QVariant();
    return text.isValid() && !text.toString().isEmpty();
}

void SpeakNameOnFocus(QObject* field, const QString& name, TSrdManager& manager)
{
    if (field) new TFieldName(field, name, manager);
}

} // namespace sonavo::speech
