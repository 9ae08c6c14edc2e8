// Where the database layer passes on every row that it added: the console hands the rows to the
// alarms service as alarm records (console/admin/alarms/AlarmRowForwarder.h). The layer itself
// knows nothing of the service.
#pragma once

#include "platform/odbc/OdbcTypes.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringView>

#include <span>
#include <variant>

// One FIELD/VALUE pair of an added row: a number, a text or a date. The field is a column name
// of the data kind tables, which live as long as the program.
struct ALARM_PAIR
{
    QStringView strField;
    std::variant<DWORD, QString, TIMESTAMP_STRUCT> value;
};

class CRowForwarder
{
public:
    virtual ~CRowForwarder() = default;
    // One stored row of the data kind whose alarm class is given, as its pairs in their order.
    // The rows of a batch may be passed on ahead of their delivery.
    virtual void Forward(int nAlarmClass, std::span<const ALARM_PAIR> pairs) = 0;
    // The batch's rows are all forwarded: each is delivered, or reported as not delivered, before
    // this returns.
    virtual void EndBatch() {}
};
