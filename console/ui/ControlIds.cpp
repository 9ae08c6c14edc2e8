/*
 * Keeps a control's numeric id as a dynamic property on the widget and finds a direct child by it;
 * a widget without the property reads back as 0, so Find refuses id 0 rather than match every
 * unnumbered child.
 */
#include "console/ui/ControlIds.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char PROPERTY[] = "tarvexControlId";

} // namespace

void ControlId::Set(QWidget* pControl, qint32 nID)
{
    pControl->setProperty(PROPERTY, nID);
}

qint32 ControlId::Get(const QWidget* pControl)
{
    return pControl->property(PROPERTY).toInt();
}

QWidget* ControlId::Find(const QWidget* pParent, qint32 nID)
{
    if (!pParent || nID == 0)
        return nullptr;
    for (QWidget* pChild : pParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (Get(pChild) == nID)
            return pChild;
    }
    return nullptr;
}
