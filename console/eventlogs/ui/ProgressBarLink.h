// A progress bar as the long operations of the event-log windows report to it (CProgress): the
// loads hold the GUI thread, so the bar paints itself when asked.
#pragma once

#include "console/database/Progress.h"

#include <QProgressBar>

class CProgressBarLink : public CProgress
{
public:
    explicit CProgressBarLink(QProgressBar* pBar) : m_pBar(pBar) {}
    void SetRange(int nLower, int nUpper) override { m_pBar->setRange(nLower, std::max(nLower, nUpper)); }
    void SetPos(int nPos) override
    {
        m_pBar->setValue(std::clamp(nPos, m_pBar->minimum(), m_pBar->maximum()));
    }
    int GetPos() const override { return m_pBar->value(); }
    void UpdateWindow() override { m_pBar->repaint(); }

private:
    QProgressBar* m_pBar;
};
