/*
 * Records each retry pause CLogDatabase asks for instead of waiting; the destructor installs an
 * empty function.
 */
#include "tests/support/RecordedPauses.h"

#include "console/database/LogDatabase.h"

CRecordedPauses::CRecordedPauses()
{
    CLogDatabase::SetRetryPause([this](int nSeconds) { m_anSeconds.append(nSeconds); });
}

CRecordedPauses::~CRecordedPauses()
{
    CLogDatabase::SetRetryPause({});
}
