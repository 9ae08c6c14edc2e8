// One value of a recordset field: a statement parameter, a remembered row, a row kept for
// inserting later.
#pragma once

#include "platform/odbc/OdbcTypes.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

namespace Odbc {

enum class FieldKind
{
    Long,
    Text,
    Date,
    Double,
    Binary,
};

struct FieldValue
{
    FieldKind kind = FieldKind::Long;
    bool bNull = false;
    std::variant<int, double, QString, TIMESTAMP_STRUCT, QByteArray> value;

    bool operator==(const FieldValue& other) const = default;
};

} // namespace Odbc

// The values of one new row in the order of a recordset's bound fields, the key first.
using CNewRow = std::vector<Odbc::FieldValue>;
