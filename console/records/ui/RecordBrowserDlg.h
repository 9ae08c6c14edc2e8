// The record-details dialogs: one modeless dialog per data kind shows one record of a report
// window's list with all its members, steps to the previous or next row of that list, and copies
// the shown record to the clipboard as text. The dialogs share one design and differ only in the
// fields they show, so the design lives here and each kind gives its field table and texts
// (BrowserDlgs.h).
//
// A dialog never reads the database: the window that opened it (its owner, BrowserOwner.h) tells
// it the number of rows and hands it the record of a row.
#pragma once

#include "console/records/ui/BrowserOwner.h"
#include "console/ui/BaseDialog.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>

class QButtonGroup;
class QFont;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CRecordBrowserDlg : public CBaseDialog
{
    Q_OBJECT

public:
    // The controls of every kind; a kind shows some of the fields.
    enum : qint32
    {
        IDC_TEXT = 1001,
        IDC_LOGFILE = 1006,
        IDC_FIELDS = 1029,
        IDC_CHOICE_FIRST = 1038,
        IDC_SPIN = 1049,
        IDC_COPY = 1050,
        IDC_DATE_TIME = 1051,
        IDC_TYPE = 1052,
        IDC_USER = 1053,
        IDC_COMPUTER = 1054,
        IDC_SOURCE = 1055,
        IDC_CATEGORY = 1056,
        IDC_EVENT_ID = 1057,
        IDC_ENTERPRISE = 1058,
        IDC_COMMUNITY = 1059,
        IDC_FACILITY = 1068,
        IDC_FROM = 1069,
        IDC_FROM_NAME = 1070,
        IDC_PROCESS = 1071,
        IDC_SEVERITY = 1072,
        IDC_TRAP = 1083,
        IDC_AGENT = 1084,
        IDC_TIMESTAMP = 1085,
        IDC_SENDER = 1086,
        IDC_CONTACT = 1087,
        IDC_LOCATION = 1088,
        IDC_DESCRIPTION = 1089,
        IDC_LINK = 1155,
        IDC_EVENT = 1183,
    };
    // The icon of every record-details dialog.
    static constexpr unsigned IDI_BROWSER = 159;

    // One field of the group box: its control, its place in the box's grid (two columns of label
    // and text), its label, and whether it takes the change of the dialog's width.
    struct FIELD
    {
        qint32 nID;
        int nRow;
        int nColumn;
        // Empty for the second "From" line, which stands under the first without a label.
        QStringView strLabel;
        bool bStretch = true;
    };
    // One labelled line of the copied text: the label, padded to the kind's width, then the text
    // of the field.
    struct COPY_LINE
    {
        QStringView strLabel;
        qint32 nID;
    };
    struct LAYOUT
    {
        quint32 nTemplateId;
        QStringView strCaption;
        // The height of the template in dialog units; all are 279 wide.
        int nHeight;
        std::span<const FIELD> fields;
        std::span<const COPY_LINE> copyLines;
        // The radio buttons of the text choice, from control 1038 on; none for most kinds.
        std::span<const QStringView> choices;
        // The copy keeps the pane's line ends as they are (SNMP); the others copy line feeds only.
        bool bCopyKeepsCrLf;
    };

    ~CRecordBrowserDlg() override;

    // Fetches the record at a list position from the owner and shows it. An empty list changes
    // nothing; otherwise the position is clamped (ClampIndex). bStep: the user stepped, so the
    // owner moves its selection to the row too.
    virtual void ShowRecord(int nIndex, BOOL bStep) = 0;

    // A position for a list of nCount rows (nCount > 0): a negative index is the last row, one at
    // or beyond the end the first row, so that stepping wraps around the list.
    static int ClampIndex(int nIndex, int nCount);

    // Stepping with the spin control: position 1 (its upper arrow) shows the previous row, any
    // other position the next one.
    void OnVScroll(int nPos);
    // Puts GetCopyText on the clipboard.
    void OnCopy();
    // Picks the text choice as a click on its radio button does, and refills the pane.
    void SelectTextChoice(int nChoice);

    // The labelled lines, each ended by CR LF, an empty line, then the pane's text.
    QString GetCopyText() const;
    int GetCurrentIndex() const { return m_nCurrentIndex; }
    int GetTextChoice() const { return m_nTextChoice; }
    // The text of a field; empty for a control the kind does not have.
    QString GetFieldText(qint32 nID) const;
    // The pane's text with its line ends as the dialog made them.
    const QString& GetPaneText() const { return m_strText; }

protected:
    CRecordBrowserDlg(const LAYOUT& layout, QWidget* pParent);

    BOOL OnInitDialog() override;

    // Sets the kind's fields from the embedded record.
    virtual void FillFields() = 0;
    // The pane's text from the embedded record for the current text choice; none leaves the pane
    // as it is.
    virtual std::optional<QString> MakeText() const = 0;

    void SetCurrentIndex(int nIndex) { m_nCurrentIndex = nIndex; }
    void SetField(qint32 nID, const QString& strText);
    // The embedded record has changed: every field and the pane.
    void ShowFields();
    // Fills the pane for the current text choice.
    void ShowText();

    // The two "From" lines: the second only when the name differs from the address.
    void SetFromLines(const QString& strAddress, const QString& strName);

private:
    void CreateControls(const LAYOUT& layout);
    void OnTextChoice();

    const LAYOUT m_layout;
    int m_nCurrentIndex = 0;
    int m_nTextChoice = 0;
    QString m_strText;
    QHash<qint32, QLabel*> m_mapFields;
    QGroupBox* m_pFields = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pCopy = nullptr;
    QButtonGroup* m_pChoices = nullptr;
    std::unique_ptr<QFont> m_pFont;
};

// The dialog of one record class with its owner and its embedded record.
template <typename Record> class TRecordBrowserDlg : public CRecordBrowserDlg
{
public:
    void ShowRecord(int nIndex, BOOL bStep) override
    {
        const int nCount = m_pOwner ? m_pOwner->GetBrowserSize() : 0;
        if (nCount <= 0)
            return;
        const int nRow = ClampIndex(nIndex, nCount);
        SetCurrentIndex(nRow);
        m_pOwner->GetBrowserData(nRow, bStep != FALSE, m_record);
        ShowFields();
    }

    const Record& GetRecord() const { return m_record; }

protected:
    TRecordBrowserDlg(CBrowserOwner<Record>* pOwner, const LAYOUT& layout)
        : CRecordBrowserDlg(layout, nullptr), m_pOwner(pOwner)
    {
    }

    CBrowserOwner<Record>* m_pOwner;
    Record m_record;
};
