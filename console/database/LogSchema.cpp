#include "console/database/LogSchema.h"

bool SchemaRow::AppliesTo(QStringView strDbms) const
{
    if (strCondition.isEmpty())
        return true;
    if (strCondition.startsWith(u'!'))
        return strCondition.sliced(1) != strDbms;
    return strCondition == strDbms;
}
