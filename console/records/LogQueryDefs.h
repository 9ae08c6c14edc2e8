// The saved query definitions: one list per data kind, each kept in a definitions file of its own
// in the common data folder. A list owns its queries; the global list of a kind (GetQueryDefs)
// lives for the whole run, and CQueryDefLists::LoadAll fills the six at start-up.
//
// The file is a keyed-line file (CKeyedLineFile): per query its keyed lines, then "-@-". The
// stored statement (key 101) is for display only: a query read from a file is composed again
// from its filters (BuildSQL, ComposeFor) before it runs, so editing the file cannot put SQL into
// a statement.
//
// Reading loses nothing: a query with a line that is no keyed line is skipped, the error names
// the file, the line and the query, every other query is read, and the skipped query's lines are
// kept with the list and written back by its saves as they were read.
#pragma once

#include "console/records/LogQuery.h"

#include "Common/KeyedLineFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The file of a kind: its name and the title of its header.
struct QUERY_DEFS_FILE;

extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_ALL;
extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_OPENVMS;
extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_OTHER;
extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_SNMP;
extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_SYSLOG;
extern const QUERY_DEFS_FILE QUERY_DEFS_FILE_WINDOWS;

// What the six lists share; the typed lists below add the queries of their kind.
class CLogQueryDefsCore : public CKeyedLineFile
{
public:
    ~CLogQueryDefsCore() override;
    CLogQueryDefsCore(const CLogQueryDefsCore&) = delete;
    CLogQueryDefsCore& operator=(const CLogQueryDefsCore&) = delete;

    int GetCount() const { return int(m_apQueries.size()); }
    // Also forgets the lines of skipped queries: the list is empty.
    void RemoveAll();
    // Exactly this name, case and all.
    BOOL Exists(const QString& strName) const;
    // Deletes the query and closes the gap; an index at or beyond the count does nothing.
    void RemoveAt(int nIndex);
    // By name, ascending, only the letters A to Z taken as a to z; equal names keep their order.
    void SortByName();

    // Reads the kind's file of the common data folder. When that file cannot be read, reads the
    // copy installed with the program instead and saves the list (also when there is no
    // installed copy) to the common data folder. False, with the error text, when a file read
    // is damaged or the save fails; the list then holds what could be read.
    bool Load(QString* pstrError = nullptr);
    // Empties astrNames, loads, and appends the name of each query; the number of queries.
    int LoadNames(QStringList& astrNames, QString* pstrError = nullptr);
    // WriteFile to the kind's file in the common data folder.
    bool Save(QString* pstrError = nullptr);

    // Replaces the list by the queries of the file. A missing, unreadable or empty file leaves
    // the list as it is and is no error. A query with a damaged line is skipped and its lines
    // kept for the writes; the others are read, and the result is false with one error line per
    // skipped query, naming the file, the line and the query. A last query without its end line
    // is kept.
    bool ReadFile(const QString& strPath, QString* pstrError = nullptr);
    // Writes the list as a definitions file with the kind's title. False, with the error text,
    // when the file cannot be written: the list is unchanged and the file keeps what it held.
    bool WriteFile(const QString& strPath, QString* pstrError = nullptr);

    // The same for the data lines of a definitions file held in memory, as a web-report
    // definition keeps its query: lines without data leave the list as it is; a query with a
    // damaged line is skipped with an error, as ReadFile does.
    bool ReadLines(const QStringList& astrLines, QString* pstrError = nullptr);
    // Appends the data lines of the list's queries, as WriteFile writes them (no header), and
    // after them the lines of the queries that were skipped when the list was read.
    void ToLines(QStringList& astrLines) const;

    const QUERY_DEFS_FILE& GetFile() const { return *m_pFile; }
    QString GetFileName() const;
    // The Contents line of the kind's files.
    QString GetTitle() const;
    // The kind's file in the common data folder, and the copy installed with the program.
    QString GetDataPath() const;
    QString GetInstalledPath() const;

protected:
    explicit CLogQueryDefsCore(const QUERY_DEFS_FILE& file);

    CLogQueryCore* CoreAt(int nIndex) const { return m_apQueries[size_t(nIndex)].get(); }
    CLogQueryCore* CoreFind(const QString& strName) const;
    void CoreAdd(const CLogQueryCore& query);
    void CoreReplace(const QString& strName, const CLogQueryCore& query);

private:
    std::unique_ptr<CLogQueryCore> NewQuery() const;
    void WriteQuery(CLogQueryCore& query, QStringList& astrLines) const;
    void ReadLine(CLogQueryCore& query, const QString& strLine) const;
    bool ReadLines(const QStringList& astrLines, const QString& strSource, QString* pstrError);

    const QUERY_DEFS_FILE* m_pFile;
    std::vector<std::unique_ptr<CLogQueryCore>> m_apQueries;
    // The lines of each query that could not be read, its end line included.
    std::vector<QStringList> m_aastrSkipped;
};

template <typename Query> class CLogQueryDefs : public CLogQueryDefsCore
{
public:
    // The index must be below GetCount.
    Query* GetAt(int nIndex) const { return static_cast<Query*>(CoreAt(nIndex)); }
    // The first query with exactly this name, or null.
    Query* Find(const QString& strName) const { return static_cast<Query*>(CoreFind(strName)); }
    // Appends a copy (a new query of the kind, then assignment: its OrderBy and Where are those
    // of a new query until BuildSQL).
    void Add(const Query& query) { CoreAdd(query); }
    // The first query with exactly this name becomes a copy of the query, name included, at the
    // same place; without such a query nothing happens.
    void Replace(const QString& strName, const Query& query) { CoreReplace(strName, query); }

protected:
    using CLogQueryDefsCore::CLogQueryDefsCore;
};

// The six lists. The one-query constructor gives a list of a copy of one query (the web reports).
#define TARVEX_QUERY_DEFS_CLASS(CLASS, QUERY, FILE)                                                          \
    class CLASS : public CLogQueryDefs<QUERY>                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        CLASS() : CLogQueryDefs<QUERY>(FILE) {}                                                              \
        explicit CLASS(const QUERY& query) : CLogQueryDefs<QUERY>(FILE) { Add(query); }                      \
        static CLASS& GetQueryDefs();                                                                        \
    };

TARVEX_QUERY_DEFS_CLASS(CLogQueryDefsALL, CLogQueryALL, QUERY_DEFS_FILE_ALL)
TARVEX_QUERY_DEFS_CLASS(CLogQueryDefsOpenVMS, CLogQueryOpenVMS, QUERY_DEFS_FILE_OPENVMS)
TARVEX_QUERY_DEFS_CLASS(CLogQueryDefsSNMP, CLogQuerySNMP, QUERY_DEFS_FILE_SNMP)
TARVEX_QUERY_DEFS_CLASS(CLogQueryDefsSyslog, CLogQuerySyslog, QUERY_DEFS_FILE_SYSLOG)
TARVEX_QUERY_DEFS_CLASS(CLogQueryDefsWindows, CLogQueryWindows, QUERY_DEFS_FILE_WINDOWS)

class CLogQueryDefsOther : public CLogQueryDefs<CLogQueryOther>
{
public:
    CLogQueryDefsOther() : CLogQueryDefs<CLogQueryOther>(QUERY_DEFS_FILE_OTHER) {}
    static CLogQueryDefsOther& GetQueryDefs();
};

// The global lists together, for the start-up.
class CQueryDefLists
{
public:
    // Loads the six global lists (CLogQueryDefsCore::Load). Every error text, one per list that
    // failed, each naming its file; empty when all loaded. The Other list is loaded as well: it
    // is saved whole after each change, and saving a list that was never loaded would drop the
    // queries of earlier runs.
    static QStringList LoadAll();
    // The global lists in the order All, OpenVMS, Other, SNMP, Syslog, Windows.
    static std::vector<CLogQueryDefsCore*> All();
};
