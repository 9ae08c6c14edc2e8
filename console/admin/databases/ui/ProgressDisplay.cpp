#include "console/admin/databases/ui/ProgressDisplay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

// Paints what changed in the widget's window, all of it in one hand-over to the display: a
// changed widget has posted the window one update request. A widget's repaint() paints and hands
// over at once, and on X11 each hand-over waits for the server's answer.
void PaintWindowNow(QWidget* pWidget)
{
    QCoreApplication::sendPostedEvents(pWidget->window(), QEvent::UpdateRequest);
}

} // namespace

void CProgressBarDisplay::SetRange(int nLower, int nUpper)
{
    m_pBar->setRange(nLower, nUpper);
}

void CProgressBarDisplay::SetPos(int nPos)
{
    m_pBar->setValue(nPos);
}

int CProgressBarDisplay::GetPos() const
{
    return m_pBar->value();
}

void CProgressBarDisplay::UpdateWindow()
{
    PaintWindowNow(m_pBar);
}

void CStatusLineDisplay::SetWindowText(const QString& strText)
{
    m_pLine->setText(strText);
}

void CStatusLineDisplay::UpdateWindow()
{
    PaintWindowNow(m_pLine);
}
