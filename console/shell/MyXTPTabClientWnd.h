// The main frame's tabbed document area. With no window open (or around small windows) it shows
// the console's picture background: the tile repeated from the top-left corner, and the logo with
// the version lines centred. Right clicks on the area and on its tabs do nothing, so no window menu
// pops up over it.
#pragma once

#include <QMdiArea>

class CMyXTPTabClientWnd : public QMdiArea
{
    Q_OBJECT

public:
    explicit CMyXTPTabClientWnd(QWidget* pParent = nullptr);

    // Paints the background of the whole client area; rcFill is filled with the window colour
    // first.
    void OnFillBackground(QPainter* pDC, const QRect& rcFill);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
};
