// The About box: the program's name, version, build and copyright from its version information.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 100,
        IDC_BUILD_DATE = 1114,
        IDC_WARNING = 1115,
        IDC_COPYRIGHT = 1116,
        IDC_WEBSITE = 1117,
    };

    explicit CAboutDlg(QWidget* pParent = nullptr);

    // "%s v%s%s%s build %u": product name and version, the special build after a blank when
    // there is one, and the build number.
    static QString CaptionText();

    QPushButton* GetWebsiteButton() const { return m_pWebsite; }

private slots:
    void OnWebsite();

private:
    QString m_strBuildDate;
    QString m_strCopyright;
    QString m_strWarning;
    QPushButton* m_pWebsite;
};
