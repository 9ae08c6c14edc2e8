// The rows of controls of the system-audit windows. Radio buttons (detail, entries shown, filter
// ...) are numbered 0, 1 ... in their group and carry control ids that run on from the first.
#pragma once

#include <QList>
#include <QStringList>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QWidget;

struct SYSAUDIT_RADIO_ROW
{
    QButtonGroup* pGroup;
    QHBoxLayout* pLayout; // the buttons, for the caller to place
};

// The entries group's third button is 1254: 1253 is the filter's "..." button.
SYSAUDIT_RADIO_ROW NewSysAuditRadioRow(QWidget* pOwner, qint32 nFirstId, const QStringList& astrTexts);
// The radio buttons of a group, in order.
QList<QRadioButton*> SysAuditRadios(const QButtonGroup* pGroup);
// A push button of the bottom row, added to pButtons; it never becomes the default button.
QPushButton* AddSysAuditButton(QWidget* pOwner, QHBoxLayout* pButtons, const QString& strText, qint32 nID);
