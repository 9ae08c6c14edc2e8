// Stands in for the wait between two tries of a failing statement (CLogDatabase::SetRetryPause)
// for as long as it lives: nothing waits, and the seconds asked for are recorded.
//
//     CRecordedPauses pauses;
//     db.CheckDatabaseStructure(strDsn);    // a statement that fails three times
//     EXPECT_EQ(pauses.Seconds(), (QList<int>{5, 5}));
#pragma once

#include <QList>

class CRecordedPauses
{
public:
    CRecordedPauses();
    ~CRecordedPauses();
    CRecordedPauses(const CRecordedPauses&) = delete;
    CRecordedPauses& operator=(const CRecordedPauses&) = delete;

    const QList<int>& Seconds() const { return m_anSeconds; }

private:
    QList<int> m_anSeconds;
};
