/*
 * Builds the radio rows and bottom push buttons of the system-audit windows. Each radio gets its
 * index in the group as its button id, and a control id counted on from the first.
 */
#include "console/sysaudit/ui/SysAuditRadioRow.h"

#include "console/ui/ControlIds.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr qint32 IDC_ENTRIES_ALL = 1251;
constexpr qint32 IDC_ENTRIES_CHANGED_FULL = 1254;

} // namespace

SYSAUDIT_RADIO_ROW NewSysAuditRadioRow(QWidget* pOwner, qint32 nFirstId, const QStringList& astrTexts)
{
    SYSAUDIT_RADIO_ROW row{new QButtonGroup(pOwner), new QHBoxLayout};
    for (int i = 0; i < astrTexts.size(); ++i) {
        auto* pRadio = new QRadioButton(astrTexts[i], pOwner);
        // In the row that starts at 1251, the third radio (i == 2) takes 1254 instead of 1253, so
        // the ids run 1251, 1252, 1254.
        ControlId::Set(pRadio,
                       nFirstId == IDC_ENTRIES_ALL && i == 2 ? IDC_ENTRIES_CHANGED_FULL : nFirstId + i);
        row.pGroup->addButton(pRadio, i);
        row.pLayout->addWidget(pRadio);
    }
    return row;
}

QList<QRadioButton*> SysAuditRadios(const QButtonGroup* pGroup)
{
    QList<QRadioButton*> apRadios;
    for (QAbstractButton* pButton : pGroup->buttons())
        apRadios.append(static_cast<QRadioButton*>(pButton));
    return apRadios;
}

QPushButton* AddSysAuditButton(QWidget* pOwner, QHBoxLayout* pButtons, const QString& strText, qint32 nID)
{
    auto* pButton = new QPushButton(strText, pOwner);
    ControlId::Set(pButton, nID);
    pButton->setAutoDefault(false);
    // Each button is added after the ones before it, so callers lay the row out by their order of
    // calls.
    pButtons->addWidget(pButton);
    return pButton;
}
