#include "platform/ftp/FtpSession.h"

#include <gtest/gtest.h>

#include <string>

// The host goes into the session's address, so the whole text must be a host and an optional
// port: a line feed at its end included. Nothing listens on port 1 of the loopback addresses, so a
// host that is accepted fails at connecting instead, at once.
TEST(FtpSession, OnlyAWholeHostAndPortIsAccepted)
{
    struct Case
    {
        const char* pszHost;
        bool bValid;
    };
    const Case cases[] = {
        {"127.0.0.1:1", true},
        {"localhost:1", true},
        {"[::1]:1", true},
        {"127.0.0.1:1\n", false},
        {"localhost\n", false},
        {"[::1]:1\n", false},
        {"127.0.0.1\r\n", false},
        {"\n127.0.0.1:1", false},
        {"evil.example.org/x@127.0.0.1:1", false},
        {"127.0.0.1:123456", false},
        {"", false},
    };
    for (const Case& c : cases) {
        FTP_SESSION_SETTINGS settings;
        settings.strHost = QString::fromLatin1(c.pszHost);
        settings.nConnectTimeout = 5;
        CFtpSession session(settings);
        const std::string strShown = settings.strHost.toUtf8().toPercentEncoding(":/@[]").toStdString();
        EXPECT_FALSE(session.Connect()) << strShown;
        const QString strRefusal = QStringLiteral("The host name \"%1\" is not valid").arg(settings.strHost);
        EXPECT_EQ(session.GetLastError() == strRefusal, !c.bValid)
            << strShown << ": " << session.GetLastError().toStdString();
    }
}
