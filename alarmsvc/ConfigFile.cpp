#include "alarmsvc/ConfigFile.h"

#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "alarmsvc/ServiceFolders.h"
#include "alarmsvc/ServiceLog.h"
#include "platform/files/SharedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

// A change this soon after the one a stamp shows may leave the same time stamps (coarse file
// system clocks, a rewrite of the same length): until then the file is read at every Refresh.
constexpr qint64 SETTLE_MS = 2000;

} // namespace

CConfigFile::CConfigFile()
    : m_strPath(ServiceFolders::DataFile(
          FileNameFor(QFileInfo(CAppPaths::GetInstance().GetProgramPath()).fileName())))
{
}

QString CConfigFile::FileNameFor(const QString& strProgramName)
{
    const qsizetype nDot = strProgramName.lastIndexOf(u'.');
    return (nDot < 0 ? strProgramName : strProgramName.left(nDot)) + QStringLiteral(".cfg");
}

CConfigFile::FILE_STAMP CConfigFile::ReadStamp() const
{
    const QFileInfo info(m_strPath);
    FILE_STAMP stamp;
    stamp.bExists = info.exists();
    if (!stamp.bExists)
        return stamp;
    stamp.nSize = info.size();
    stamp.nModifiedMs = info.lastModified().toMSecsSinceEpoch();
    stamp.nChangedMs = info.metadataChangeTime().toMSecsSinceEpoch();
    stamp.nOwner = info.ownerId();
    stamp.nGroup = info.groupId();
    stamp.permissions = info.permissions();
    return stamp;
}

bool CConfigFile::Refresh()
{
    const FILE_STAMP stamp = ReadStamp();
    if (m_bSettled && m_stamp == stamp)
        return false;
    // Taken before reading: a change while the file is read shows at the next Refresh.
    const qint64 nNowMs = QDateTime::currentMSecsSinceEpoch();
    m_values.clear();
    Load();
    m_stamp = stamp;
    m_bSettled = nNowMs - stamp.nModifiedMs >= SETTLE_MS;
    return true;
}

bool CConfigFile::Load()
{
    CServiceLog& log = CServiceLog::GetInstance();
    log.Trace(9, "Config file: %s", m_strPath);
    log.Trace(9, "");
    QFile file;
    if (!ServiceFolders::MayRead(m_strPath, QStringLiteral("configuration file ") + m_strPath) ||
        SharedFiles::OpenForReading(m_strPath, file) != ERROR_SUCCESS) {
        log.Trace(9, "Can't open configuration file.");
        log.Trace(9, "");
        return false;
    }
    while (!file.atEnd()) {
        // At most 511 characters at a time; the rest of a longer line reads as a line of its own.
        QString strLine = FromAnsi(file.readLine(MAX_LINE + 1));
        if (strLine.endsWith(u'\n'))
            strLine.chop(1);
        log.Trace(9, "Config: %s", strLine);
        while (!strLine.isEmpty() && strLine.back().isSpace())
            strLine.chop(1);
        if (strLine.isEmpty() || strLine.startsWith(u'#'))
            continue;
        const qsizetype nSeparator = strLine.indexOf(QStringLiteral(" = "));
        if (nSeparator < 0)
            continue;
        QString strKey = strLine.left(nSeparator);
        while (!strKey.isEmpty() && strKey.back().isSpace())
            strKey.chop(1);
        strKey = strKey.toLower();
        const QString strValue = strLine.mid(nSeparator + 3);
        m_values.insert(strKey, strValue);
        log.Trace(9, "Token [%s] = [%s]", strKey, strValue);
    }
    log.Trace(9, "");
    return true;
}

QString CConfigFile::GetValue(const QString& strKey, const QString& strDefault) const
{
    return m_values.value(strKey.toLower(), strDefault);
}

QString CConfigFile::GetValue(const CONFIG_KEY& key) const
{
    return GetValue(key.strKey.toString(), key.strDefault.toString());
}

QStringList CConfigFile::GetCommand(const CONFIG_KEY& key) const
{
    return QProcess::splitCommand(GetValue(key));
}

unsigned CConfigFile::GetNumber(const CONFIG_KEY& key, unsigned nMinimum) const
{
    bool bOk = false;
    const unsigned nValue = GetValue(key).trimmed().toUInt(&bOk);
    return bOk && nValue >= nMinimum ? nValue : key.strDefault.toString().toUInt();
}
