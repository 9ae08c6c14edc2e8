// What the machine hive holds, read past the registry stores: a value that is missing reads as
// nothing, never as a default. And a machine hive that refuses writes, as it does for a user
// outside the admin group.
#pragma once

#include "Common/ProductKeys.h"
#include "platform/registry/Hive.h"
#include "platform/registry/RegKey.h"

#include <QFile>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace StoredValues {

inline std::optional<RegValue> Value(const QString& strKey, const QString& strName)
{
    CRegKey key;
    if (key.Open(CRegKey::LocalMachine(), strKey) != ERROR_SUCCESS)
        return std::nullopt;
    RegValue value;
    if (key.QueryValue(strName, value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline std::optional<DWORD> Number(const QString& strName,
                                   const QString& strKey = QString::fromUtf16(PRODUCT_KEY))
{
    const std::optional<RegValue> value = Value(strKey, strName);
    if (!value || value->nType != REG_DWORD || value->data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD nValue = 0;
    memcpy(&nValue, value->data.constData(), sizeof nValue);
    return nValue;
}

inline std::optional<QString> Text(const QString& strName,
                                   const QString& strKey = QString::fromUtf16(PRODUCT_KEY))
{
    const std::optional<RegValue> value = Value(strKey, strName);
    if (!value || value->nType != REG_SZ)
        return std::nullopt;
    return RegData::ToString(value->data);
}

// The hive's permission bits are its access list, for root too.
inline void RefuseMachineWrites()
{
    ::chmod(QFile::encodeName(Hive::Path(RegHive::Machine)).constData(), 0444);
}

} // namespace StoredValues
