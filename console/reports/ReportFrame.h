// The report window: the document (which holds no data), the frame and the side bar. The frame is
// the window inside the MDI child: a main window whose centre is the report view and whose
// "Selection" side bar docks on its left or right. The bar's docking state is kept in the
// profile when the window closes and restored when the next report window opens.
#pragma once

#include "console/reports/ReportSideBar.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

class CReportView;
class QMdiSubWindow;

class CReportFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Profile name of the side bar's docking state.
    static constexpr const char16_t* BAR_STATE_NAME = u"CReportFrame::m_wndBar";

    // Makes the side bar and the view and runs the view's initial update.
    explicit CReportFrame(QWidget* pParent = nullptr);
    ~CReportFrame() override;

    CReportSideBar* GetSideBar() const { return m_pBar; }
    CReportView* GetView() const { return m_pView; }

    // The caption of the MDI child (or of this window while it has none).
    void SetCaption(const QString& strCaption);
    QString GetCaption() const;

    // Shows the side bar when it is hidden and hides it when it is shown.
    void OnDisplaySelectionWindow();
    bool IsSelectionWindowVisible() const;
    // Keeps the side bar's state in the profile; runs when the MDI child closes.
    void OnClose();

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void LoadBarState();

    CReportSideBar* m_pBar = nullptr;
    CReportView* m_pView = nullptr;
    QPointer<QMdiSubWindow> m_pChild;
    bool m_bClosed = false;
};
