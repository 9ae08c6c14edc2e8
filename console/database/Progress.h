// Where a long database operation reports how far it has come. The console connects a progress
// bar and a status line to them; the database layer itself links no GUI.
#pragma once

#include <QString>

class CProgress
{
public:
    virtual ~CProgress() = default;
    virtual void SetRange(int nLower, int nUpper) = 0;
    virtual void SetPos(int nPos) = 0;
    virtual int GetPos() const = 0;
    // Paints the bar now: the purges and deletes hold the GUI thread while they work.
    virtual void UpdateWindow() {}
};

// The status line of a long database operation: each text replaces the one before.
class CStatusWindow
{
public:
    virtual ~CStatusWindow() = default;
    virtual void SetWindowText(const QString& strText) = 0;
    // Paints the text now, as CProgress::UpdateWindow.
    virtual void UpdateWindow() {}
};
