// The "Help" page of the Customize sheet: how toolbars and their buttons are customised, and the
// colour that button images use for transparency.
#pragma once

#include <QColor>
#include <QWidget>

class COwnRichEditCtrl;
class QLabel;
class QPushButton;

class CCustomisePageHelp : public QWidget
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 577,
        IDC_TEXT = 1043,
        IDC_TRANSPARENT = 1178,
        IDC_HELP = 1588,
        IDR_HELP_TEXT = 243,
    };

    explicit CCustomisePageHelp(QWidget* pParent = nullptr);

    // "Transparent RGB = %d,%d,%d" of the button face colour.
    static QString TransparentText(const QColor& crButtonFace);

    COwnRichEditCtrl* GetText() const { return m_pText; }
    const QString& GetTransparentText() const { return m_strTransparent; }

private slots:
    void OnHelp();

private:
    COwnRichEditCtrl* m_pText;
    QString m_strTransparent;
};
