// The "Filter" dialog of the display window and the definition dialog: the values (or, for an
// entry that filters by flags, the flags) of one entry with check boxes; OK keeps the ticked ones.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QStringList>

class COwnListCtrl;
class CSysAuditResults;

class CSysAuditFilterDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 246
    };
    enum : qint32
    {
        IDC_VALUES = 1075,
        IDC_CLEAR_ALL = 1259,
    };
    // The columns: the check box, the value (or flag) and its description.
    enum
    {
        COL_CHECK,
        COL_VALUE,
        COL_DESCRIPTION,
    };

    CSysAuditFilterDlg(QWidget* pParent, const QStringList& astrNames, const QStringList& astrDescriptions,
                       const QStringList& astrChecked, BOOL bFlags, const QString& strFlags);

    // Runs the dialog over the values or flags of the results' entry, with astrChecked ticked; after
    // OK astrChecked holds the ticked ones and the result is true.
    static bool Choose(QWidget* pParent, const CSysAuditResults& results, QStringList& astrChecked);

    // The chosen texts: the ones given, or after OK the ticked values in list order.
    const QStringList& GetChecked() const { return m_astrChecked; }
    COwnListCtrl* GetList() const { return m_pList; }
    void OnClearAll();

public slots:
    void accept() override;

protected:
    BOOL OnInitDialog() override;

private:
    QStringList m_astrNames;
    QStringList m_astrDescriptions;
    QStringList m_astrChecked;
    BOOL m_bFlags;
    QString m_strFlags;
    COwnListCtrl* m_pList = nullptr;
};
