// A progress bar and a status line as the database layer drives them (CProgress, CStatusWindow).
// Both paint at once: the purges and deletions hold the GUI thread while they work. The status
// line paints every text it is given.
#pragma once

#include "console/database/Progress.h"

class QLabel;
class QProgressBar;

class CProgressBarDisplay : public CProgress
{
public:
    explicit CProgressBarDisplay(QProgressBar* pBar) : m_pBar(pBar) {}
    void SetRange(int nLower, int nUpper) override;
    void SetPos(int nPos) override;
    int GetPos() const override;
    void UpdateWindow() override;

private:
    QProgressBar* m_pBar;
};

class CStatusLineDisplay : public CStatusWindow
{
public:
    explicit CStatusLineDisplay(QLabel* pLine) : m_pLine(pLine) {}
    void SetWindowText(const QString& strText) override;
    void UpdateWindow() override;

private:
    QLabel* m_pLine;
};
