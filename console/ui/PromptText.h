// Command and control texts come as "prompt\ntip": the prompt is shown in the status bar, the tip
// as the tooltip.
#pragma once

#include <QString>

struct PROMPT_TEXT
{
    QString strPrompt;
    QString strTip;
};

// The prompt is the text before the first line feed (all of it without one); the tip is the part
// between the first and the second line feed, or the end, and empty without a line feed.
PROMPT_TEXT SplitPromptText(const QString& strText);
