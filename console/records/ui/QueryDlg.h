// The query dialogs: one modal dialog per data kind (All Data, OpenVMS, SNMP traps, Syslog,
// Windows) that edits its own copy of a query definition. They share one frame of controls, built
// here from the kind's table (QueryDlgTables.h): the title, the text filters with their tick
// boxes and "?" value lists, the "General" group (maximum, sort order, From, To, Range), the
// kind's lists of values, a live preview of the SQL, and OK, "&Apply", "&Copy SQL" and Cancel.
//
// Every change of a control rebuilds the copy from the controls, so after the dialog has opened
// the query holds what the controls show and nothing else. Apply hands the ORDER BY and WHERE
// texts to the owner to run at once; OK does the same when the SQL changed since the last Apply.
// The caller takes the edited copy with GetQuery after OK.
#pragma once

#include "console/records/LogQuery.h"
#include "console/records/ui/QueryDlgTables.h"
#include "console/ui/BaseDialog.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class COwnComboBox;
class QAbstractButton;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

class CQueryDlg : public CBaseDialog
{
    Q_OBJECT

public:
    // Runs the query in the owner: the selected maximum (0 when none is selected) and the text
    // "%s\t%s" of the ORDER BY and the WHERE texts. Without a handler the dialog sends
    // RegisteredMessage::nMsgQuery to its owner.
    using ApplyHandler = std::function<void(int nMaxEntries, const QString& strQuery)>;
    // Opens the value list of a text filter over the dialog: the new filter text, or nothing when
    // the user cancels.
    using ValueListOpener = std::function<std::optional<QString>(QWidget* pParent, const QString& strCaption,
                                                                 const QString& strValues)>;

    ~CQueryDlg() override;

    void SetApplyHandler(ApplyHandler handler) { m_applyHandler = std::move(handler); }
    // Replaces the value-list dialog for every query dialog; an empty function restores it.
    static void SetValueListOpener(ValueListOpener opener);

    const QUERY_DLG_KIND& DialogKind() const { return m_kind; }
    // The edited copy.
    CLogQueryCore& Query() { return m_query; }
    const QString& GetSQLText() const { return m_strSQL; }
    const QString& GetLastAppliedSQL() const { return m_strLastApplied; }
    // A control by its id, wherever it sits in the dialog; null when the dialog has none.
    QWidget* Control(qint32 nID) const;

protected:
    // The query is the derived dialog's own member: only its address is kept here, and nothing
    // reads it before OnInitDialog.
    CQueryDlg(const QUERY_DLG_KIND& kind, CLogQueryCore& query, QWidget* pOwner);

    BOOL OnInitDialog() override;
    // A copy of the dialog's query of its own class.
    virtual std::unique_ptr<CLogQueryCore> CopyOfQuery() const = 0;

public slots:
    // OK: refused while the title is longer than the kind allows; otherwise applies when the SQL
    // changed since the last Apply, and closes.
    void accept() override;
    void OnApply();
    void OnCopySQL();

private:
    struct FILTER_CONTROLS
    {
        const QUERY_DLG_FILTER* pRow;
        int nIndex; // in the query kind's filter table
        QCheckBox* pCheck;
        QWidget* pEdit;
    };
    struct CHOICE_CONTROLS
    {
        const QUERY_DLG_CHOICES* pChoices;
        // Tick boxes in table order, or the check list.
        std::vector<QCheckBox*> apChecks;
        QListWidget* pList = nullptr;
    };

    void CreateControls();
    QWidget* CreateGeneralGroup();
    QWidget* CreateFieldsGroup();
    QWidget* CreateChoiceGroup(CHOICE_CONTROLS& controls);
    void PlaceControls(QLabel* pTitleLabel, QWidget* pFields, QWidget* pGeneral);
    template <typename Widget> Widget* Add(Widget* pWidget, qint32 nID);

    void LoadControls(CLogQueryCore& copy);
    void FillMaxEntries(unsigned nStored);
    void OnTimeClicked(QCheckBox* pCheck);
    void OnEnable();
    void Rebuild();
    void OnTitleChange();
    void OnValueList(const FILTER_CONTROLS& filter);
    void SetStartOfDay(QDateTimeEdit* pTime, bool bEnd);
    COleDateTime PickedTime(QDateTimeEdit* pDate, QDateTimeEdit* pTime) const;
    bool IsTitleTooLong() const;

    const QUERY_DLG_KIND& m_kind;
    CLogQueryCore& m_query;
    QWidget* m_pOwner;
    ApplyHandler m_applyHandler;
    std::unique_ptr<QFont> m_pSQLFont;
    QString m_strSQL;
    QString m_strOrderBy;
    QString m_strWhere;
    QString m_strLastApplied;
    // Texts of the maximum rows that the fixed table does not have.
    std::vector<QString> m_astrExtraMaxTexts;

    QLineEdit* m_edtTitle = nullptr;
    COwnComboBox* m_cboMaxEntries = nullptr;
    COwnComboBox* m_cboDateSort = nullptr;
    COwnComboBox* m_cboRange = nullptr;
    QCheckBox* m_chkFrom = nullptr;
    QCheckBox* m_chkTo = nullptr;
    QCheckBox* m_chkRange = nullptr;
    QDateTimeEdit* m_dtpFromDate = nullptr;
    QDateTimeEdit* m_dtpFromTime = nullptr;
    QDateTimeEdit* m_dtpToDate = nullptr;
    QDateTimeEdit* m_dtpToTime = nullptr;
    QAbstractButton* m_btnFromStart = nullptr;
    QAbstractButton* m_btnToEnd = nullptr;
    QPlainTextEdit* m_stcSQL = nullptr;
    QLabel* m_stcRefused = nullptr;
    QAbstractButton* m_btnOK = nullptr;
    std::vector<FILTER_CONTROLS> m_filters;
    std::vector<CHOICE_CONTROLS> m_choices;
    std::vector<QWidget*> m_apControls;
};

// The five members of the family: each holds its own query and names its table.
#define TARVEX_QUERY_DLG(CLASS, QUERY, KIND)                                                                 \
    class CLASS : public CQueryDlg                                                                           \
    {                                                                                                        \
    public:                                                                                                  \
        CLASS(QWidget* pOwner, const QUERY& query) : CQueryDlg(KIND, m_query, pOwner), m_query(query) {}     \
        QUERY& GetQuery() { return m_query; }                                                                \
                                                                                                             \
    protected:                                                                                               \
        std::unique_ptr<CLogQueryCore> CopyOfQuery() const override                                          \
        {                                                                                                    \
            return std::make_unique<QUERY>(m_query);                                                         \
        }                                                                                                    \
                                                                                                             \
    private:                                                                                                 \
        QUERY m_query;                                                                                       \
    };

TARVEX_QUERY_DLG(CAllQueryDlg, CLogQueryALL, QUERY_DLG_ALL)
TARVEX_QUERY_DLG(COpenVMSQueryDlg, CLogQueryOpenVMS, QUERY_DLG_OPENVMS)
TARVEX_QUERY_DLG(CSnmpQueryDlg, CLogQuerySNMP, QUERY_DLG_SNMP)
TARVEX_QUERY_DLG(CSyslogQueryDlg, CLogQuerySyslog, QUERY_DLG_SYSLOG)
TARVEX_QUERY_DLG(CWindowsQueryDlg, CLogQueryWindows, QUERY_DLG_WINDOWS)

// The query dialog of the query's kind over pOwner, holding a copy of the query; null for the kind
// without a dialog (Other).
std::unique_ptr<CQueryDlg> CreateQueryDlg(QWidget* pOwner, const CLogQueryCore& query);

// Opens the query dialog of the query's kind modally over pOwner. On OK the edited copy replaces
// the query and the result is true; on Cancel, and for the kind without a dialog (Other), the
// query stays as it was. An Apply made before Cancel has run in the owner all the same.
bool RunQueryDlg(QWidget* pOwner, CLogQueryCore& query, CQueryDlg::ApplyHandler onApply = {});
