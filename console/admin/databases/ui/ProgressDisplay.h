// A progress bar and a status line as the database layer drives them (CProgress, CStatusWindow).
// The purges and deletions hold the GUI thread while they work, so UpdateWindow paints at once:
// everything that changed in the window, in one hand-over to the display. A text is painted when
// UpdateWindow asks for it; the bar also paints by itself when a new position moves it.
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
