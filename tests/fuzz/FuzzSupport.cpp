#include "tests/fuzz/FuzzSupport.h"

#include "platform/files/TrustedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Fuzz {

namespace {

// Removed by its destructor when the fuzzer exits normally; a crash leaves it for a look.
std::unique_ptr<QTemporaryDir> g_pRoot;

void Fail(const char* pWhat)
{
    std::fprintf(stderr, "fuzz: %s\n", pWhat);
    std::abort();
}

} // namespace

void UseTemporaryRoot()
{
    // In memory where the system has such a folder: the targets write their files as the programs
    // do, replaced whole and flushed to the disk, and on a disk those flushes take half the time
    // of a run of query_defs.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString strFolder = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    g_pRoot = std::make_unique<QTemporaryDir>(strFolder + QStringLiteral("/tarvex-fuzz-XXXXXX"));
    if (!g_pRoot->isValid())
        Fail("cannot make a temporary root");
    const QString strBase = g_pRoot->path();
    const struct
    {
        const char* pVariable;
        const char* pFolder;
    } FOLDERS[] = {
        {"TARVEX_ROOT", "root"},     {"XDG_CONFIG_HOME", "config"},  {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"HOME", "home"},
    };
    for (const auto& folder : FOLDERS) {
        const QString strPath = strBase + u'/' + QString::fromLatin1(folder.pFolder);
        QDir().mkpath(strPath);
        QFile::setPermissions(strPath,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv(folder.pVariable, QFile::encodeName(strPath).constData(), 1);
    }
    // A root the service would not trust would make the targets read nothing.
    const QString strProbe = WriteInput(QStringLiteral("probe"), nullptr, 0);
    QString strProblem;
    if (TrustedFile::Check(strProbe, strProblem) != ERROR_SUCCESS)
        Fail(qPrintable(QStringLiteral("the temporary root is not trusted: ") + strProblem));
}

QString WriteInput(const QString& strRelative, const std::uint8_t* pData, std::size_t nSize)
{
    const QString strPath = qEnvironmentVariable("TARVEX_ROOT") + u'/' + strRelative;
    const QByteArray path = QFile::encodeName(strPath);
    // Plain stdio: a run writes the file thousands of times a second.
    std::FILE* pFile = std::fopen(path.constData(), "wb");
    if (!pFile && QDir().mkpath(QFileInfo(strPath).absolutePath()))
        pFile = std::fopen(path.constData(), "wb");
    if (!pFile)
        Fail("cannot write the input file");
    const bool bWritten = nSize == 0 || std::fwrite(pData, 1, nSize, pFile) == nSize;
    if (std::fclose(pFile) != 0 || !bWritten)
        Fail("cannot write the input file");
    return strPath;
}

void Check(bool bHolds, const char* pWhat)
{
    if (!bHolds)
        Fail(pWhat);
}

} // namespace Fuzz
