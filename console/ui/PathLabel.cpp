/*
 * Keeps the whole path and shows it elided in the middle, recomputed on each path change and on
 * each resize.
 */
#include "console/ui/PathLabel.h"

#include <QResizeEvent>

#include <algorithm>

void CPathLabel::SetPath(const QString& strPath)
{
    // The same path again changes nothing.
    if (strPath == m_strPath)
        return;
    m_strPath = strPath;
    setToolTip(strPath);
    setAccessibleDescription(strPath);
    Elide();
}

void CPathLabel::resizeEvent(QResizeEvent* pEvent)
{
    QLabel::resizeEvent(pEvent);
    Elide();
}

void CPathLabel::Elide()
{
    // The width left inside the margins on both sides, less 4 more pixels, and never below 0.
    const int nWidth = contentsRect().width() - 2 * margin() - 4;
    setText(fontMetrics().elidedText(m_strPath, Qt::ElideMiddle, std::max(nWidth, 0)));
}
