/*
 * Hands out the one process-wide lock set, built on its first use.
 */
#include "alarmsvc/GlobalLocks.h"

CGlobalLocks& GetGlobalLocks()
{
    static CGlobalLocks s_locks;
    return s_locks;
}
