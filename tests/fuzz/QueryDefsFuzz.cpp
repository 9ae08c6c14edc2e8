// A query-definitions file: read by each kind's list as the console reads it at start. A damaged
// file must be left as it was; what a list read, written and read again, must come out the same
// (skipped queries included), and its queries must compose for a database without error.
#include "Common/TextFile.h"
#include "console/records/LogQueryDefs.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

namespace {

CLogQueryDefsALL g_all;
CLogQueryDefsOpenVMS g_openvms;
CLogQueryDefsOther g_other;
CLogQueryDefsSNMP g_snmp;
CLogQueryDefsSyslog g_syslog;
CLogQueryDefsWindows g_windows;
CLogQueryDefsCore* const LISTS[] = {&g_all, &g_openvms, &g_other, &g_snmp, &g_syslog, &g_windows};

QByteArray Bytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList KeyedLines(const QString& strPath)
{
    QStringList astrLines;
    CTextFile(strPath).ReadLines(astrLines, true);
    return astrLines;
}

template <typename Defs> void ComposeAll(Defs& defs)
{
    for (int i = 0; i < defs.GetCount(); ++i) {
        (void)defs.GetAt(i)->ComposeFor(CSqlDialect::Get(CSqlDialect::Dbms::PostgreSql));
        (void)defs.GetAt(i)->ComposeFor(CSqlDialect::Get(CSqlDialect::Dbms::Sqlite));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QString strPath = Fuzz::WriteInput(QStringLiteral("QueryDefs/input.txt"), pData, nSize);
    const QString strCopy = strPath + QStringLiteral(".out");
    const QByteArray input = Bytes(strPath);
    for (CLogQueryDefsCore* pDefs : LISTS) {
        pDefs->RemoveAll();
        QString strError;
        const bool bWhole = pDefs->ReadFile(strPath, &strError);
        if (!bWhole) {
            Fuzz::Check(!strError.isEmpty(), "a damaged file is reported");
            Fuzz::Check(Bytes(strPath) == input, "a damaged file stays as it is");
        }

        // Characters above one byte (from "\uXXXX") are escaped again, so only the file system can
        // fail the write.
        if (!pDefs->WriteFile(strCopy))
            continue;
        const int nCount = pDefs->GetCount();
        const QStringList astrWritten = KeyedLines(strCopy);
        // The lines of skipped queries are written back as they were, damage and all.
        Fuzz::Check(pDefs->ReadFile(strCopy) == bWhole,
                    "a written file reads as whole as the file it came from");
        Fuzz::Check(pDefs->GetCount() == nCount, "a written file reads back as many queries");
        Fuzz::Check(pDefs->WriteFile(strCopy), "a file read back writes again");
        Fuzz::Check(KeyedLines(strCopy) == astrWritten, "a file read back writes the same lines");
    }
    ComposeAll(g_all);
    ComposeAll(g_openvms);
    ComposeAll(g_other);
    ComposeAll(g_snmp);
    ComposeAll(g_syslog);
    ComposeAll(g_windows);
    return 0;
}
