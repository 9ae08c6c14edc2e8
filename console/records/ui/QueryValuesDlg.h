// Edits one text filter of a query as up to six alternative values with an "Exact match" box. The
// filter text is the values joined by "|", with one leading "=" when they must match exactly; the
// dialog shows the text it would give while the user types. Every "?" button of the query dialogs
// opens it for the filter beside the button; after OK the caller puts GetValue into that filter
// whole, after Cancel it leaves the filter as it was.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// A filter text taken apart into the dialog's fields.
struct QUERY_VALUES
{
    static constexpr int COUNT = 6;

    bool bExact = false;
    std::array<QString, COUNT> astrValues;

    // Only the first character is taken as the exact-match mark; the rest is split at each "|"
    // that is not written "\|", so a value that holds a bar of its own stays one value. Values
    // keep their blanks and backslashes; a seventh and later values are dropped.
    static QUERY_VALUES Split(const QString& strText);
    // The non-empty values joined by "|", with "=" in front when exact.
    QString Join() const;
};

class CQueryValuesDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 188
    };
    enum : qint32
    {
        IDC_VALUE1 = 1001, // to IDC_VALUE1 + 5
        IDC_EXACT = 1032,
        IDC_RESULT = 1121,
    };

    // The result starts as strValues unchanged, so OK without a change gives it back as it was,
    // even with more than six values or with empty ones.
    CQueryValuesDlg(QWidget* pParent, const QString& strCaption, const QString& strValues);

    // The filter text, to read after OK.
    QString& GetValue() { return m_strResult; }

    QLineEdit* GetValueEdit(int nIndex) const { return m_apEdits[size_t(nIndex)]; }
    QCheckBox* GetExactBox() const { return m_pExact; }
    QLabel* GetResultLabel() const { return m_pResult; }

public slots:
    void accept() override;

protected:
    BOOL OnInitDialog() override;

private:
    // Controls take the members (bSave false) or the members take the controls (bSave true).
    void DoDataExchange(bool bSave);
    // After each change by the user: the result from the fields.
    void OnChange();

    BOOL m_bExact = FALSE;
    std::array<QString, QUERY_VALUES::COUNT> m_astrValues;
    QString m_strResult;
    QString m_strCaption;

    std::array<QLineEdit*, QUERY_VALUES::COUNT> m_apEdits{};
    QCheckBox* m_pExact = nullptr;
    QLabel* m_pResult = nullptr;
};
