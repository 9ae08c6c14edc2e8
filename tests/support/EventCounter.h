// Counts the events of one type that reach an object, letting each pass on. Header only.
#pragma once

#include <QEvent>
#include <QObject>

class CEventCounter : public QObject
{
public:
    CEventCounter(QObject* pTarget, QEvent::Type nType) : m_nType(nType)
    {
        pTarget->installEventFilter(this);
    }
    int Count() const { return m_nCount; }

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == m_nType)
            ++m_nCount;
        return false;
    }

private:
    QEvent::Type m_nType;
    int m_nCount = 0;
};
