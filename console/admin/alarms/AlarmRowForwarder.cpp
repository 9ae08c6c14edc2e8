/*
 * Builds one alarm record of the row's class per Forward, adding each pair's value with its own
 * type, and sends it ahead; EndBatch drains.
 */
#include "console/admin/alarms/AlarmRowForwarder.h"

#include "console/admin/alarms/AlarmSender.h"

void CAlarmRowForwarder::Forward(int nAlarmClass, std::span<const ALARM_PAIR> pairs)
{
    CAlarmSender sender(nAlarmClass);
    for (const ALARM_PAIR& pair : pairs)
        std::visit([&](const auto& value) { sender.AddField(pair.strField, value); }, pair.value);
    sender.SendAhead();
}

void CAlarmRowForwarder::EndBatch()
{
    CAlarmSender::Drain();
}
