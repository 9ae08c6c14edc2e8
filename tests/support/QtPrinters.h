// Readable failure messages for Qt values: GoogleTest finds these printers by argument-dependent
// lookup, so a test only has to include this header.
#pragma once

#include "platform/odbc/OdbcTypes.h"
#include "platform/oledate/OleDateTime.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

void PrintTo(const QString& str, std::ostream* pOut);
void PrintTo(const QStringList& astr, std::ostream* pOut);
// Bytes outside printable ASCII as \xNN, CR and LF as \r and \n.
void PrintTo(const QByteArray& bytes, std::ostream* pOut);
void PrintTo(const QList<QByteArray>& aBytes, std::ostream* pOut);
// QRect(x, y width x height), QSize(w x h), QPoint(x, y).
void PrintTo(const QRect& rc, std::ostream* pOut);
void PrintTo(const QSize& size, std::ostream* pOut);
void PrintTo(const QPoint& pt, std::ostream* pOut);
void PrintTo(const TIMESTAMP_STRUCT& ts, std::ostream* pOut);
// "YYYY-MM-DD hh:mm:ss" with the status when it is not valid.
void PrintTo(const COleDateTime& date, std::ostream* pOut);
