// A test's hands in the real console: a Qt generic plugin that the program loads when its
// environment names it (QT_QPA_GENERIC_PLUGINS=tarvexconsoledriver, QT_PLUGIN_PATH). Once the
// start-up is over it does what a user does through the menus: SysAudit > New Window, then SysAudit
// > Load Audit Data from File..., waits for the dialog's page, cancels the dialog and closes the
// main window. It writes what it saw to the file that TARVEX_CONSOLE_DRIVER_REPORT names, one
// "key<TAB>value" line each: "step" per step reached, "page" the dialog page's text, "scripts" 1
// or 0 for the page's scripts, "log" per line of the logfile window.
//
// It sees the program only through Qt: widgets, menus and their texts.
#include "tests/support/MenuItems.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGenericPlugin>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A visible window of the kind T that holds a child of the kind Child.
template <typename T, typename Child> T* WindowWith()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* pWindow = qobject_cast<T*>(pWidget);
        if (pWindow && pWindow->isVisible() && pWindow->template findChild<Child*>())
            return pWindow;
    }
    return nullptr;
}

class CConsoleDriver : public QObject
{
public:
    explicit CConsoleDriver(QObject* pParent) : QObject(pParent)
    {
        m_report.setFileName(qEnvironmentVariable("TARVEX_CONSOLE_DRIVER_REPORT"));
        m_report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        // A look at the windows now and then; every step waits for what it needs.
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, &CConsoleDriver::Step);
        m_timer.start();
    }

private:
    enum STEP
    {
        WAIT_FOR_START,
        WAIT_FOR_SYSAUDIT_WINDOW,
        WAIT_FOR_DIALOG_PAGE,
        WAIT_FOR_DIALOG_CLOSED,
        DONE,
    };

    void Write(const char* pszKey, const QString& strValue)
    {
        m_report.write(pszKey + ('\t' + strValue.simplified()).toUtf8() + '\n');
        m_report.flush();
    }

    void Enter(STEP nStep, const char* pszName)
    {
        m_nStep = nStep;
        Write("step", QString::fromLatin1(pszName));
    }

    void Step()
    {
        auto* pWindow = WindowWith<QMainWindow, QMdiArea>();
        if (!pWindow)
            return;
        // The "System Audit" dialog: the dialog with a browser in it.
        auto* pDialog = WindowWith<QDialog, QWebEngineView>();
        switch (m_nStep) {
        case WAIT_FOR_START:
            // The start-up is over when the logfile window and the first report window are open.
            if (QApplication::activeModalWidget() ||
                pWindow->findChild<QMdiArea*>()->subWindowList().size() < 2)
                return;
            if (QAction* pItem = FindMenuItem(pWindow->menuBar(), QStringLiteral("S&ysAudit"),
                                              QStringLiteral("&New Window"))) {
                Enter(WAIT_FOR_SYSAUDIT_WINDOW, "new window");
                pItem->trigger();
            }
            return;
        case WAIT_FOR_SYSAUDIT_WINDOW:
            if (pWindow->findChildren<QWebEngineView*>().isEmpty())
                return;
            if (QAction* pItem = FindMenuItem(pWindow->menuBar(), QStringLiteral("S&ysAudit"),
                                              QStringLiteral("&Load Audit Data from File..."))) {
                Enter(WAIT_FOR_DIALOG_PAGE, "load audit data");
                // The dialog is modal: its own event loop runs these looks from now on.
                QTimer::singleShot(0, pItem, &QAction::trigger);
            }
            return;
        case WAIT_FOR_DIALOG_PAGE:
            if (pDialog && !m_bAsked) {
                if (QWebEngineView* pView = pDialog->findChild<QWebEngineView*>()) {
                    m_bAsked = true;
                    pView->page()->toPlainText([this, pDialog, pView](const QString& strText) {
                        m_bAsked = false;
                        if (!strText.contains(QStringLiteral("Invalid System Auditing File")) ||
                            m_nStep != WAIT_FOR_DIALOG_PAGE)
                            return;
                        Write("page", strText);
                        Write("scripts", QString::number(pView->settings()->testAttribute(
                                             QWebEngineSettings::JavascriptEnabled)));
                        Enter(WAIT_FOR_DIALOG_CLOSED, "page shown");
                        pDialog->reject();
                    });
                }
            }
            return;
        case WAIT_FOR_DIALOG_CLOSED:
            if (pDialog)
                return;
            for (QListWidget* pList : pWindow->findChildren<QListWidget*>()) {
                if (!pList->inherits("CLogfileForm"))
                    continue;
                for (int i = 0; i < pList->count(); ++i) {
                    const QString strRow = pList->item(i)->text();
                    Write("log", strRow.mid(strRow.indexOf(QStringLiteral("> ")) + 2));
                }
            }
            Enter(DONE, "closing");
            m_timer.stop();
            pWindow->close();
            return;
        case DONE:
            return;
        }
    }

    QFile m_report;
    QTimer m_timer;
    STEP m_nStep = WAIT_FOR_START;
    bool m_bAsked = false;
};

} // namespace

class CConsoleDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ConsoleDriverPlugin.json")

public:
    QObject* create(const QString& strKey, const QString&) override
    {
        return strKey.compare(QStringLiteral("tarvexconsoledriver"), Qt::CaseInsensitive) == 0
                   ? new CConsoleDriver(nullptr)
                   : nullptr;
    }
};

#include "ConsoleDriverPlugin.moc"
