// Where the database layer passes on every row that it added: the console hands the rows to the
// alarms service as alarm records (console/admin/alarms/AlarmRowForwarder.h). The layer itself
// knows nothing of the service.
#pragma once

#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QString>

#include <span>
#include <variant>

// One FIELD/VALUE pair of an added row: a number, a text or a date.
struct ALARM_PAIR
{
    QString strField;
    std::variant<DWORD, QString, TIMESTAMP_STRUCT> value;
};

class CRowForwarder
{
public:
    virtual ~CRowForwarder() = default;
    // One stored row of the data kind whose alarm class is given, as its pairs in their order.
    virtual void Forward(int nAlarmClass, std::span<const ALARM_PAIR> pairs) = 0;
};
