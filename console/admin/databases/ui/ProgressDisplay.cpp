#include "console/admin/databases/ui/ProgressDisplay.h"

#include <QLabel>
#include <QProgressBar>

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
    m_pBar->repaint();
}

void CStatusLineDisplay::SetWindowText(const QString& strText)
{
    m_pLine->setText(strText);
    // Each step of a purge shows while it runs, also those the database layer does not paint.
    m_pLine->repaint();
}

void CStatusLineDisplay::UpdateWindow()
{
    m_pLine->repaint();
}
