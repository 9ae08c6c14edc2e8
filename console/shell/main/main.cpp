// VantrelConsole: the management console. "-web_reports" runs the web-report batch, which needs
// no display and opens no window; any other start opens the main frame.
#include "console/shell/LogOnDlg.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/WidgetPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QStringList astrArguments;
    for (int i = 1; i < argc; ++i)
        astrArguments.append(QString::fromLocal8Bit(argv[i]));

    CVantrelConsoleApp& app = *GetTheApp();
    // Decided before anything could need a display.
    if (CVantrelConsoleApp::IsWebReportsRun(astrArguments)) {
        QCoreApplication core(argc, argv);
        return app.RunWebReports();
    }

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
