// Where a long database operation reports how far it has come. The console connects a progress
// bar to it; the database layer itself links no GUI.
#pragma once

class CProgress
{
public:
    virtual ~CProgress() = default;
    virtual void SetRange(int nLower, int nUpper) = 0;
    virtual void SetPos(int nPos) = 0;
    virtual int GetPos() const = 0;
};
