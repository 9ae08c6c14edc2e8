// The logfile window's view: the activity log, one row per line, in the order written. It is the
// activity log's sink while it lives, so it starts with every line held back before it opened.
#pragma once

#include "Common/ActivityLog.h"

#include <QListWidget>

class CLogfileForm : public QListWidget, public CActivityLogSink
{
    Q_OBJECT

public:
    explicit CLogfileForm(QWidget* pParent = nullptr);
    ~CLogfileForm() override;

    void AddLine(LogType nType, const QString& strText) override;

    // The texts shown, oldest first.
    QStringList Lines() const;
    // The type of each line, in the same order.
    QList<LogType> Types() const;

    // The role of an item that holds its LogType.
    static constexpr int TYPE_ROLE = Qt::UserRole + 1;
};
