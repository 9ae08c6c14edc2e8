// The pieces that every HTML page of the programs shares: the page templates ":/html/<number>"
// (resources/html/, our own), filling them, the footer's tokens and the escaping of texts for a
// page.
//
// The pages are written in UTF-8 (the head template declares it), so escaping turns markup
// characters into entities and control characters into the replacement mark; every other
// character stays as it is.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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
// Replaces "###DATE###", "###YEAR###", "###PRODUCT###" and "###COPYRIGHT###" in every line of a
// template.
void ReplaceFooterTokens(QStringList& astrLines);

// A marker line of the templates and page bodies: <!--webbot bot="PurpleText" PREVIEW="name" -->.
QString MarkerLine(const char* pszName);
// The body line after which a page's table of contents goes.
QString ContentsMarkerLine();

// "&", "<", ">" and the double quote become entities and a line feed "<br />". When the text
// holds two blanks in a row, runs of blanks keep their width ("&nbsp;" after a blank) and a TAB
// becomes a blank and seven "&nbsp;"; otherwise blanks and TABs stay as they are. Control
// characters other than TAB, line feed and carriage return become U+FFFD.
QString Escape(const QString& str);

} // namespace HtmlTemplate

// Fills a template in one pass over the template's own lines: tokens are replaced with texts and
// lines are put after the line that holds a marker. What goes in is never searched again, so a
// text from data that holds a token or a marker word stays text and cannot move, repeat or remove
// a part of the page.
class CHtmlTemplateFill
{
public:
    // Every occurrence of the token in a template line becomes the text (escaped by the caller).
    CHtmlTemplateFill& Replace(const QString& strToken, const QString& strText);
    // The lines go after the first template line that holds the marker.
    CHtmlTemplateFill& InsertAfter(const QString& strMarker, const QStringList& astrLines,
                                   Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // The template lines that hold the token are left out.
    CHtmlTemplateFill& RemoveLinesWith(const QString& strToken);

    QStringList Apply(const QStringList& astrTemplate) const;

private:
    struct TOKEN
    {
        QString strToken;
        QString strText;
    };
    struct INSERT
    {
        QString strMarker;
        QStringList astrLines;
        Qt::CaseSensitivity cs;
    };

    QString ReplaceTokens(const QString& strLine) const;

    std::vector<TOKEN> m_aTokens;
    std::vector<INSERT> m_aInserts;
    QStringList m_astrRemoved;
};
