// The pieces that every HTML page of the programs shares: the page templates ":/html/<number>"
// (resources/html/, our own), the footer's tokens and the escaping of texts for a page.
//
// The pages are written in UTF-8 (the head template declares it), so escaping only turns markup
// characters into entities; every other character stays as it is.
#pragma once

#include <QString>
#include <QStringList>

namespace HtmlTemplate {

// Resource numbers of the shared templates.
enum : unsigned
{
    FOOTER = 143,
    HEAD = 156,
    END = 157,
    STYLE_SHEET = 158,
};

// The lines of the template up to its "##-EOF-##" line; a missing template gives no lines.
QStringList Load(unsigned nResource);
// Replaces "###DATE###", "###YEAR###", "###PRODUCT###" and "###COPYRIGHT###" in every line.
void ReplaceFooterTokens(QStringList& astrLines);
// Inserts the lines after the first line that holds the marker; nothing when none does.
void InsertAfter(QStringList& astrLines, const QString& strMarker, const QStringList& astrInsert,
                 Qt::CaseSensitivity cs = Qt::CaseSensitive);

// "&", "<", ">" and the double quote become entities and a line feed "<br />". When the text
// holds two blanks in a row, runs of blanks keep their width ("&nbsp;" after a blank) and a TAB
// becomes a blank and seven "&nbsp;"; otherwise blanks and TABs stay as they are.
QString Escape(const QString& str);

} // namespace HtmlTemplate
