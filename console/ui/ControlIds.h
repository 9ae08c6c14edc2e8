// Controls are named by number, as the anchor tables and the texts of prompts name them: the id is
// kept on the widget, and a window finds its direct child by it.
#pragma once

#include <QtGlobal>

class QWidget;

namespace ControlId {

void Set(QWidget* pControl, qint32 nID);
// 0 for a widget without an id.
qint32 Get(const QWidget* pControl);
// The direct child of pParent with the id, or null.
QWidget* Find(const QWidget* pParent, qint32 nID);

} // namespace ControlId
