// Extra connect parameters per data source ("UID=...;PWD=..."), which the database object
// appends to "DSN=%s;". The set is kept as the protected registry value "DSN Parameters" of the
// product key: UTF-16LE lines "name<TAB>parameters", each NUL-terminated, and one more NUL,
// protected with the machine's key (platform/crypto/ProtectedData.h), so the alarms service, a
// process of another account on the same machine, reads it too.
//
// Thread-safe: every operation takes the store's lock, which the owning thread may take again.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>

class CRegistry;

class CDSNParameters
{
public:
    // The value in the product key.
    static constexpr const char* VALUE_NAME = "DSN Parameters";

    // Reads and writes through the given registry store (the alarms service opens its own on the
    // console's product key); null means the global store.
    explicit CDSNParameters(CRegistry* pRegistry = nullptr);
    virtual ~CDSNParameters();
    CDSNParameters(const CDSNParameters&) = delete;
    CDSNParameters& operator=(const CDSNParameters&) = delete;

    // The global store.
    static CDSNParameters* Get();

    // Sets (or replaces) the entry and marks the store modified. FALSE, and nothing changed, for a
    // name that could not be stored: empty, or holding a TAB or NUL; or parameters holding a NUL.
    BOOL SetParameters(const QString& strDsn, const QString& strParameters);
    // TRUE and the text when the name (compared exactly) has an entry.
    BOOL GetParameters(const QString& strDsn, QString& strParameters) const;
    // Removes the entry if there is one; marks the store modified in any case.
    void RemoveParameters(const QString& strDsn);
    // Every name that has an entry.
    void GetDSNs(QStringList& astrDsns) const;
    // Takes over the other store's entries, modified flag and read error.
    void CopyFrom(const CDSNParameters& other);

    BOOL IsModified() const;
    void SetModified(BOOL bModified);

    // Writes the protected value. FALSE when the protection fails (nothing is written) or the
    // registry refuses (the registry store reports that). FALSE, and the stored value left as it
    // is, while the set holds a read error (GetReadError): entries it could not read are never
    // replaced without a word; the value is deleted first to start anew.
    BOOL Save();
    // Replaces the entries by those of the value. FALSE, and the entries kept, when the value is
    // missing or cannot be read or unprotected; the latter also sets the read error.
    BOOL Load();
    // Why the last Load could not read a value that is there (the machine key gone, replaced or not
    // readable by this account; a value from another machine), naming the value; empty after a
    // Load that read it or found none. The databases refuse to open a data source while it is set
    // (CDatabaseBase::ConnectionParametersReadable) rather than open it without its parameters.
    QString GetReadError() const;

    // The plain data of a set, and the entries of plain data (what Save protects and Load reads).
    static QByteArray ToPlainData(const QMap<QString, QString>& entries);
    static QMap<QString, QString> FromPlainData(const QByteArray& plain);

private:
    CRegistry& Registry() const;

    CRegistry* m_pRegistry;
    mutable std::recursive_mutex m_lock;
    QMap<QString, QString> m_entries;
    BOOL m_bModified = FALSE;
    QString m_strReadError;
};
