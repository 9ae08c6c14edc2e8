#include "console/admin/service/HighlightOptions.h"

HIGHLIGHT_ENABLES CHighlightOptions::Enables(const HIGHLIGHT_SETTINGS& settings)
{
    // The report windows colour by age only for option 1; any other value means bands only.
    const bool bAlways = settings.nOption == OPTION_ALWAYS;
    return {bAlways, bAlways && settings.bNew, bAlways && settings.bOld};
}
