// A label that shows a path shortened in the middle to its width ("/home/.../report.html"), with
// the whole path as its tooltip and accessible description.
#pragma once

#include <QLabel>

class CPathLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    void SetPath(const QString& strPath);
    const QString& GetPath() const { return m_strPath; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    // Only the layout's share decides the width, never the path's length.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {200, QLabel::sizeHint().height()}; }

private:
    void Elide();

    QString m_strPath;
};
