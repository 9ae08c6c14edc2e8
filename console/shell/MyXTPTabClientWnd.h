// The main frame's tabbed document area. With no window open (or around small windows) it shows
// the console's picture background: the tile repeated from the top-left corner, and the logo with
// the version lines centred. Right clicks on the area and on its tabs do nothing, so no window menu
// pops up over it. After Cascade or Tile a click on a tab shows the tabbed view again.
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
    // Shows the current window maximised, the way the tabbed view shows its windows; the others
    // keep the places that Cascade or Tile gave them until their tab is picked.
    void RestoreTabbedView();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnTabClicked(int nTab);
};
