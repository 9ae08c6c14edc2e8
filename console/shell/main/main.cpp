// VantrelConsole: the management console. "-web_reports" runs the web-report batch, which needs
// no display and opens no window; any other start opens the main frame.
#include "Common/ActivityLog.h"
#include "console/shell/LogOnDlg.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/WebEngineSandbox.h"
#include "console/ui/WidgetPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The batch's activity log: one line per entry on the standard error, for cron's mail.
class CStandardErrorLog : public CActivityLogSink
{
public:
    void AddLine(LogType, const QString& strText) override
    {
        std::fputs(qPrintable(strText + u'\n'), stderr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QStringList astrArguments;
    for (int i = 1; i < argc; ++i)
        astrArguments.append(QString::fromLocal8Bit(argv[i]));

    CVantrelConsoleApp& app = *GetTheApp();
    // Decided before anything could need a display.
    if (CVantrelConsoleApp::IsWebReportsRun(astrArguments)) {
        QCoreApplication core(argc, argv);
        CStandardErrorLog log;
        CActivityLog::Connect(&log);
        const int nExitCode = app.RunWebReports();
        CActivityLog::Connect(nullptr);
        return nExitCode;
    }

    WebEngineSandbox::Prepare(astrArguments);
    QApplication gui(argc, argv);
    CWidgetPrompter prompter;
    CPrompter::Install(&prompter);
    CLogOnDlg::Install();
    int nResult = CVantrelConsoleApp::EXIT_NOT_STARTED;
    if (app.InitInstance()) {
        QApplication::setQuitOnLastWindowClosed(true);
        nResult = QApplication::exec();
    }
    app.DeleteMainFrame();
    CPrompter::Install(nullptr);
    return nResult;
}
