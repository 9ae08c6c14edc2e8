#include "console/shell/LogfileForm.h"

#include <QStyle>

CLogfileForm::CLogfileForm(QWidget* pParent) : QListWidget(pParent)
{
    setWindowTitle(QStringLiteral("Logfile"));
    setAccessibleName(QStringLiteral("Logfile"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    CActivityLog::Connect(this);
}

CLogfileForm::~CLogfileForm()
{
    CActivityLog::Connect(nullptr);
}

void CLogfileForm::AddLine(LogType nType, const QString& strText)
{
    auto* pItem = new QListWidgetItem(strText, this);
    pItem->setData(TYPE_ROLE, static_cast<unsigned>(nType));
    switch (nType) {
    case LOG_ERROR:
        pItem->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
        break;
    case LOG_WARNING:
        pItem->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        break;
    case LOG_HIGHLIGHT: {
        QFont font = pItem->font();
        font.setBold(true);
        pItem->setFont(font);
        break;
    }
    default:
        break;
    }
    scrollToItem(pItem);
}

QStringList CLogfileForm::Lines() const
{
    QStringList astrLines;
    for (int i = 0; i < count(); ++i)
        astrLines.append(item(i)->text());
    return astrLines;
}

QList<LogType> CLogfileForm::Types() const
{
    QList<LogType> anTypes;
    for (int i = 0; i < count(); ++i)
        anTypes.append(static_cast<LogType>(item(i)->data(TYPE_ROLE).toUInt()));
    return anTypes;
}
