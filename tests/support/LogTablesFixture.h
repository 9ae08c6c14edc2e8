// A test on both drivers over a database that holds every log table, empty, and an activity log
// without the lines of earlier tests of the process.
#pragma once

#include "tests/support/CapturedLog.h"
#include "tests/support/LogTables.h"
#include "tests/support/OdbcTest.h"

class CLogTablesFixture : public COdbcTest
{
protected:
    void SetUp() override
    {
        COdbcTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            LogTables::Create(Db());
        CCapturedLog::DiscardHeld();
    }
};
