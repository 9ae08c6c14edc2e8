// tarvex-dbcheck: checks and completes the structure of a log database, as the console does at
// start-up, and prints the database object's message log.
//
//     tarvex-dbcheck [--create] DSN
//
// Every log table that the data source lacks is created with its indexes; existing tables are left
// as they are. A data source that does not exist is an error (a misspelt name must not look like
// success); with --create it is created on the embedded SQLite driver, as the console would. The
// connection parameters stored for the data source ("DSN Parameters") are used.
// Exit code 0 when the structure is correct, 1 when the data source does not exist, the database
// did not open or a table or index could not be made, 2 for a wrong command line.
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DSNParameters.h"
#include "console/database/LogDatabase.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

const char* const USAGE =
    "usage: tarvex-dbcheck [--create] DSN\n"
    "Checks the log tables of the ODBC data source, creates the missing ones and prints "
    "what it did.\n"
    "--create: make the data source on the SQLite driver when it does not exist.\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool bCreate = argc == 3 && std::strcmp(argv[1], "--create") == 0;
    if (argc != (bCreate ? 3 : 2) || argv[argc - 1][0] == '\0' || argv[argc - 1][0] == '-') {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const QString strDsn = QString::fromLocal8Bit(argv[argc - 1]);
    if (!bCreate && !CDatabaseBase::IsDSN(strDsn)) {
        std::fprintf(stderr,
                     "tarvex-dbcheck: there is no ODBC data source named \"%s\" (\"odbcinst -q -s\" lists "
                     "them); give --create to make it on the SQLite driver\n",
                     strDsn.toLocal8Bit().constData());
        return 1;
    }

    // The console's product key, where the connection parameters are kept; without any stored the
    // data source is opened by its name alone.
    CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                   QStringLiteral("Volatile"));
    CDSNParameters::Get()->Load();

    CLogDatabase database;
    const BOOL bCorrect = database.CheckDatabaseStructure(strDsn);
    for (const QString& strLine : database.GetMessageLog())
        std::fprintf(stdout, "%s\n", strLine.toUtf8().constData());
    return bCorrect ? 0 : 1;
}
