#include "Common/SocketOptions.h"

void CSocketOptions::SetDefaults()
{
    SetReceiveTimeout(10);
    SetSendTimeout(10);
    SetOption(SocketOption::ReceiveLowWater, 16);
    SetOption(SocketOption::SendLowWater, 16); // refused on Linux; the read-back still works
}

unsigned CSocketOptions::ClampTimeout(unsigned nSeconds)
{
    if (nSeconds < 3)
        return 2;
    if (nSeconds >= 300)
        return 300;
    return nSeconds;
}

void CSocketOptions::SetReceiveTimeout(unsigned nSeconds)
{
    SetOption(SocketOption::ReceiveTimeout, static_cast<int>(ClampTimeout(nSeconds) * 1000));
}

void CSocketOptions::SetSendTimeout(unsigned nSeconds)
{
    SetOption(SocketOption::SendTimeout, static_cast<int>(ClampTimeout(nSeconds) * 1000));
}

int CSocketOptions::SetOption(SocketOption option, int nValue)
{
    SetSocketOption(option, &nValue, sizeof(nValue));
    int nReadBack = 0;
    int nLength = sizeof(nReadBack);
    return GetSocketOption(option, &nReadBack, &nLength);
}

int CSocketOptions::GetIntOption(SocketOption option)
{
    int nValue = 0;
    int nLength = sizeof(nValue);
    return GetSocketOption(option, &nValue, &nLength) == 0 ? nValue : 0;
}

int CSocketOptions::GetReceiveBufferSize()
{
    return GetIntOption(SocketOption::ReceiveBuffer);
}

int CSocketOptions::GetSendBufferSize()
{
    return GetIntOption(SocketOption::SendBuffer);
}

int CSocketOptions::GetSocketOption(SocketOption option, void* pValue, int* pLength)
{
    return ::GetSocketOption(m_socket, option, pValue, pLength);
}

int CSocketOptions::SetSocketOption(SocketOption option, const void* pValue, int nLength)
{
    return ::SetSocketOption(m_socket, option, pValue, nLength);
}
