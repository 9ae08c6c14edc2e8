// Works on a hive file with SQLite alone, as another account (or an older build) would:
//
//     tarvex-test-hive-file FILE hold              opens it read-only, begins a read, prints "holding"
//                                                  and keeps the read until standard input ends
//     tarvex-test-hive-file FILE rows              prints "<fold>\t<type>\t<data in hex>" per value row
//     tarvex-test-hive-file FILE plant KEY NAME TEXT
//                                                  stores TEXT (UTF-8) as a plain REG_SZ under KEY (upper
//                                                  case path), as hives were written before secrets were
//                                                  protected
//     tarvex-test-hive-file FILE plant-row KEY NAME TYPE HEX
//                                                  stores a row as it is: its type (with the flags the
//                                                  registry adds) and its data in hex, as an older build
//                                                  wrote it
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(sqlite3* pDb, const char* pWhat)
{
    std::fprintf(stderr, "%s: %s\n", pWhat, pDb ? sqlite3_errmsg(pDb) : "no connection");
    return 1;
}

int Hold(sqlite3* pDb)
{
    if (sqlite3_exec(pDb, "BEGIN; SELECT count(*) FROM vals;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(pDb, "begin");
    std::printf("holding\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    return 0;
}

int Rows(sqlite3* pDb)
{
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(pDb, "SELECT fold, type, hex(data) FROM vals", -1, &pStatement, nullptr) !=
        SQLITE_OK)
        return Fail(pDb, "rows");
    while (sqlite3_step(pStatement) == SQLITE_ROW)
        std::printf("%s\t%lld\t%s\n", reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0)),
                    sqlite3_column_int64(pStatement, 1),
                    reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 2)));
    sqlite3_finalize(pStatement);
    return 0;
}

int PlantRow(sqlite3* pDb, const char* pKey, const char* pName, sqlite3_int64 nType, const std::string& data)
{
    sqlite3_busy_timeout(pDb, 10000);
    sqlite3_stmt* pStatement = nullptr;
    const char* const SQL = "INSERT OR REPLACE INTO vals(key, fold, name, type, data)"
                            " SELECT id, upper(?2), ?2, ?4, ?3 FROM keys WHERE path = ?1";
    if (sqlite3_prepare_v2(pDb, SQL, -1, &pStatement, nullptr) != SQLITE_OK)
        return Fail(pDb, "plant");
    sqlite3_bind_text(pStatement, 1, pKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(pStatement, 2, pName, -1, SQLITE_STATIC);
    sqlite3_bind_blob(pStatement, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(pStatement, 4, nType);
    const int nResult = sqlite3_step(pStatement);
    const bool bPlanted = nResult == SQLITE_DONE && sqlite3_changes(pDb) == 1;
    sqlite3_finalize(pStatement);
    return bPlanted ? 0 : Fail(pDb, "plant: no such key");
}

int Plant(sqlite3* pDb, const char* pKey, const char* pName, const char* pText)
{
    // REG_SZ as the registry keeps it: UTF-16LE with its terminator (the argument is UTF-8).
    const QString strText = QString::fromUtf8(pText);
    std::string data;
    for (const QChar ch : strText) {
        data += static_cast<char>(ch.unicode() & 0xFF);
        data += static_cast<char>(ch.unicode() >> 8);
    }
    data.append(2, '\0');
    return PlantRow(pDb, pKey, pName, 1, data);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool bWrite = std::strcmp(argv[2], "plant") == 0 || std::strcmp(argv[2], "plant-row") == 0;
    sqlite3* pDb = nullptr;
    if (sqlite3_open_v2(argv[1], &pDb, bWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return Fail(pDb, "open");
    int nResult = 2;
    if (std::strcmp(argv[2], "hold") == 0)
        nResult = Hold(pDb);
    else if (std::strcmp(argv[2], "rows") == 0)
        nResult = Rows(pDb);
    else if (std::strcmp(argv[2], "plant") == 0 && argc == 6)
        nResult = Plant(pDb, argv[3], argv[4], argv[5]);
    else if (bWrite && argc == 7)
        nResult = PlantRow(pDb, argv[3], argv[4], std::strtoll(argv[5], nullptr, 10),
                           QByteArray::fromHex(argv[6]).toStdString());
    sqlite3_close(pDb);
    return nResult;
}
