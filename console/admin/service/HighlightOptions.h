// The highlighting page's rules: which groups of controls the settings on the page enable, and the
// ranges of the two ages. The values themselves, their names and their defaults are the report
// window's (HIGHLIGHT_SETTINGS), so that the page shows on a first run what the windows show.
#pragma once

#include "console/reports/ReportCellDisplay.h"

struct HIGHLIGHT_ENABLES
{
    bool bSwitches = false; // "Highlight new entries", "Highlight other entries"
    bool bNewGroup = false; // the new entries' colours and age
    bool bOldGroup = false; // the other entries' colours and age

    bool operator==(const HIGHLIGHT_ENABLES&) const = default;
};

class CHighlightOptions
{
public:
    static constexpr int OPTION_NONE = 0;
    static constexpr int OPTION_ALWAYS = 1;
    static constexpr int NEW_MINUTES_MIN = 1;
    static constexpr int NEW_MINUTES_MAX = 999;
    static constexpr int OLD_MINUTES_MIN = 1;
    static constexpr int OLD_MINUTES_MAX = 9999;

    static HIGHLIGHT_ENABLES Enables(const HIGHLIGHT_SETTINGS& settings);
};
