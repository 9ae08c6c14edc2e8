/*
 * Splits a text at its first two line feeds: "Open\nOpen a file\nmore" gives "Open" and "Open a
 * file", and "Open" alone gives an empty tip.
 */
#include "console/ui/PromptText.h"

PROMPT_TEXT SplitPromptText(const QString& strText)
{
    const qsizetype nFirst = strText.indexOf(u'\n');
    if (nFirst < 0)
        return {strText, QString()};
    const qsizetype nSecond = strText.indexOf(u'\n', nFirst + 1);
    return {strText.left(nFirst), strText.mid(nFirst + 1, nSecond < 0 ? -1 : nSecond - nFirst - 1)};
}
