#include "tests/support/HeadlessBrowser.h"

#include "platform/hosts/HostModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace HeadlessBrowser {

namespace {

// A fresh profile each time, and nothing that reaches the network. Chromium refuses to start its
// sandbox for root (as the tests run in CI): only then does it go without.
QStringList Arguments(const QTemporaryDir& profile)
{
    QStringList astrArguments = {"--headless",
                                 "--disable-gpu",
                                 "--disable-quic",
                                 "--no-first-run",
                                 "--disable-background-networking",
                                 "--disable-component-update",
                                 "--disable-sync",
                                 "--user-data-dir=" + profile.path()};
    if (Hosts::RunsAsSuperUser())
        astrArguments.append(QStringLiteral("--no-sandbox"));
    return astrArguments;
}

// One browser at a time across the test processes: the database tests run once per driver in
// parallel and write the same pictures, and a browser started beside another under load may
// fail to start. The lock lies in the build tree, which every test process shares (each has a
// temporary folder of its own), and goes with its holder should that end without letting go.
class CBrowserTurn
{
public:
    CBrowserTurn()
    {
        QDir().mkpath(TARVEX_SCREENSHOT_DIR);
        m_fd = ::open(TARVEX_SCREENSHOT_DIR "/.chromium.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CBrowserTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CBrowserTurn(const CBrowserTurn&) = delete;
    CBrowserTurn& operator=(const CBrowserTurn&) = delete;

private:
    int m_fd = -1;
};

// Chromium now and then exits without its output under load (a renderer that does not start in
// time); a page that renders at all renders on a second or third try.
constexpr int BROWSER_TRIES = 3;

QProcessEnvironment QuietEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return environment;
}

} // namespace

QString Chromium()
{
    const QString strChromium = QStringLiteral("/usr/bin/chromium");
    return QFile::exists(strChromium) ? strChromium : QString();
}

QString Screenshot(const QString& strHtmlPath, const QString& strName)
{
    const CBrowserTurn turn;
    const QString strPng = QStringLiteral(TARVEX_SCREENSHOT_DIR "/%1.png").arg(strName);
    QString strError;
    for (int nTry = 0; nTry < BROWSER_TRIES; ++nTry) {
        QFile::remove(strPng);
        QTemporaryDir profile;
        QProcess chromium;
        chromium.setProcessEnvironment(QuietEnvironment());
        chromium.start(Chromium(), Arguments(profile) << "--screenshot=" + strPng << "--window-size=1200,900"
                                                      << QUrl::fromLocalFile(strHtmlPath).toString());
        if (!chromium.waitForFinished(-1))
            return QStringLiteral("chromium did not run");
        QFile png(strPng);
        if (png.open(QIODevice::ReadOnly))
            return png.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)
                       ? QString()
                       : QStringLiteral("the picture is no PNG");
        strError = "no picture: " + QString::fromLocal8Bit(chromium.readAllStandardError());
    }
    return strError;
}

QString DumpDom(const QString& strHtmlPath)
{
    const CBrowserTurn turn;
    for (int nTry = 0; nTry < BROWSER_TRIES; ++nTry) {
        QTemporaryDir profile;
        QProcess chromium;
        chromium.setProcessEnvironment(QuietEnvironment());
        chromium.start(Chromium(), Arguments(profile)
                                       << "--dump-dom" << QUrl::fromLocalFile(strHtmlPath).toString());
        if (!chromium.waitForFinished(-1))
            return {};
        const QString strDom = QString::fromUtf8(chromium.readAllStandardOutput());
        if (chromium.exitCode() == 0 && !strDom.isEmpty())
            return strDom;
    }
    return {};
}

} // namespace HeadlessBrowser
