// Formats that disagree with their arguments must not compile. CASE 0 is the control that must.
#include "Common/Format.h"

QString Probe()
{
#if CASE == 0
    return Format("%s %d %.2f %c", QString(), 1, 2.0, 'x');
#elif CASE == 1
    return Format("%d", QString());
#elif CASE == 2
    return Format("%s", 5);
#elif CASE == 3
    return Format("%d %d", 5);
#elif CASE == 4
    return Format("%d", 5, 6);
#elif CASE == 5
    return Format("%d", 1LL << 40);
#elif CASE == 6
    return Format("%f", 1);
#elif CASE == 7
    return Format("%y", 1);
#endif
}
