// The fixed English text of a Windows Sockets error code.
#pragma once

#include <QString>

class CSocketError
{
public:
    // nCode: what WSAGetLastError returned.
    explicit CSocketError(int nCode);

    const QString& GetText() const { return m_strText; }
    bool IsKnown() const { return m_bKnown; }
    int GetCode() const { return m_nCode; }

private:
    bool m_bKnown = true;
    int m_nCode = 0;
    QString m_strText;
};
