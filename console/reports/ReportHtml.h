// The HTML page of a report's rows: all or some rows of the list in one of three layouts, with the
// row images as pictures beside the page. The writer knows no widget: it takes the list's
// columns and asks its row source for the texts that the list shows, so the page always says
// what the window says.
//
// The page is UTF-8 and every text from the rows, the headings and the title is escaped exactly
// once, here. Pictures are .bmp files in the page's folder, referred to by their bare names, so
// the page and its pictures move together. The page is written whole or not at all.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// One column of the list, in display order.
struct HTML_REPORT_COLUMN
{
    QString strHeading;
    // The header's format bits: 0 left, 1 right, 2 centred.
    int nFormat = 0;
};

// The rows of the page as the list shows them.
class CHtmlReportRows
{
public:
    virtual ~CHtmlReportRows() = default;
    // The cell's text as the list shows it (bFull false) or unshortened (bFull true), as it is:
    // the writer escapes it.
    virtual QString GetCellText(int nRow, int nColumn, bool bFull) = 0;
    // The row's own image index in the list's image list, -1 for none.
    virtual int GetRowImage(int nRow) = 0;
};

// What the user chose for a page: all rows or the selected ones, the layout and whether the row
// pictures go with it.
struct HTML_OUTPUT_CHOICE
{
    bool bAll = true;
    int nFormat = 1;
    bool bIcons = true;
};

// What a run did.
struct HTML_REPORT_RESULT
{
    bool bWritten = false;
    // The page's full path.
    QString strPath;
    // Why the page is not there (empty when it is).
    QString strError;
    // Pictures that could not be written; the page shows those rows without one.
    int nMissingPictures = 0;
};

class CReportHtmlWriter
{
public:
    enum : int
    {
        LAYOUT_TABLE_1 = 0,
        LAYOUT_TABLE_2 = 1,
        LAYOUT_INDIVIDUAL = 2,
    };
    // Row image index -> bitmap resource of its picture.
    struct PICTURE
    {
        int nImage;
        unsigned nResource;
    };
    static constexpr std::array<PICTURE, 5> PICTURES = {{{0, 155}, {2, 156}, {4, 154}, {6, 157}, {8, 158}}};

    // The page's file name in its folder, and a picture's.
    static QString PageName();
    static QString PictureName(unsigned nResource);

    // strFolder: where the page and its pictures go (made when missing).
    CReportHtmlWriter(CHtmlReportRows& rows, const QString& strFolder);

    // Status texts ("Preparing icons..." ...) and the progress (0 to 1000) while a page is made.
    void SetStatusSink(std::function<void(const QString&)> status) { m_status = std::move(status); }
    void SetProgressSink(std::function<void(int)> progress) { m_progress = std::move(progress); }

    // Writes the pictures (when bIcons), builds the page of the rows (list row indices in list
    // order) and writes it to the folder, replacing an earlier page.
    HTML_REPORT_RESULT Write(const QString& strTitle, const std::vector<HTML_REPORT_COLUMN>& aColumns,
                             const std::vector<int>& anRows, int nLayout, bool bIcons);
    // The page's lines alone; pictures appear for the images whose files Write made.
    QStringList BuildPage(const QString& strTitle, const std::vector<HTML_REPORT_COLUMN>& aColumns,
                          const std::vector<int>& anRows, int nLayout, bool bIcons);

    // The text escaped for a page, in place; returns it.
    static QString& HtmlEscape(QString& str);

private:
    struct COLUMN
    {
        QString strHeading;
        QString strAlign;
        QString strWrap;
    };

    void Status(const QString& strText);
    void Progress(int nValue);
    // Writes the picture files; the bare names of those written go into the table.
    int WritePictures();
    QString PictureTag(int nRow);
    QString CellText(int nRow, int nColumn, bool bFull);
    void HeadingRow(QStringList& astrOut, const std::vector<COLUMN>& aColumns,
                    const std::vector<int>& anShown);
    void Record(QStringList& astrOut, const std::vector<COLUMN>& aColumns, int nRow, int nLayout,
                int nDataColumn, int nTextColumn);

    CHtmlReportRows& m_rows;
    QString m_strFolder;
    std::array<QString, PICTURES.size()> m_astrPictures;
    std::function<void(const QString&)> m_status;
    std::function<void(int)> m_progress;
};
