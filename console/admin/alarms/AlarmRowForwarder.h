// The console's row forwarder: every row that the database layer adds goes to the alarms service
// as one alarm record of the row's class, its columns as FIELD/VALUE pairs. The records of a batch
// are sent ahead of their acknowledgements, which the end of the batch waits for. The console
// installs it at start (CLogAdding::SetRowForwarder).
#pragma once

#include "console/database/RowForwarder.h"

class CAlarmRowForwarder : public CRowForwarder
{
public:
    void Forward(int nAlarmClass, std::span<const ALARM_PAIR> pairs) override;
    void EndBatch() override;
};
