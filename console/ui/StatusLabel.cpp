/*
 * Gives CStatusLabel its own accessibility interface, which reports the spoken text as the name
 * and the value and the purpose as the description. The constructor installs the factory once per
 * process. Qt then asks the factory for an interface for each object, and it answers only for
 * objects whose class name is exactly CStatusLabel's.
 */
#include "console/ui/StatusLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextDocumentFragment>

namespace {

class CStatusLabelAccessible : public QAccessibleWidget
{
public:
    explicit CStatusLabelAccessible(CStatusLabel* pLabel) : QAccessibleWidget(pLabel, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text nText) const override
    {
        switch (nText) {
        case QAccessible::Name:
            return Label()->SpokenText();
        case QAccessible::Value:
            // The value is empty while the label has no text, whereas the name falls back to the
            // purpose.
            return Label()->text().isEmpty() ? QString() : Label()->SpokenText();
        case QAccessible::Description:
            return Label()->Purpose();
        default:
            return QAccessibleWidget::text(nText);
        }
    }

private:
    const CStatusLabel* Label() const { return static_cast<const CStatusLabel*>(object()); }
};

QAccessibleInterface* StatusLabelFactory(const QString& strClass, QObject* pObject)
{
    // Exact class names are compared, so for a subclass of CStatusLabel this factory returns
    // nullptr.
    if (strClass == QLatin1String(CStatusLabel::staticMetaObject.className()))
        return new CStatusLabelAccessible(static_cast<CStatusLabel*>(pObject));
    return nullptr;
}

} // namespace

CStatusLabel::CStatusLabel(const QString& strPurpose, QWidget* pParent)
    : QLabel(pParent), m_strPurpose(strPurpose)
{
    // The lambda runs once, on the first label made, so the factory is installed only once however
    // many labels exist.
    static const bool s_bInstalled = [] {
        QAccessible::installFactory(&StatusLabelFactory);
        return true;
    }();
    Q_UNUSED(s_bInstalled);
}

QString CStatusLabel::SpokenText() const
{
    const QString strText = text();
    if (strText.isEmpty())
        return m_strPurpose;
    const bool bRich =
        textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(strText));
    return bRich ? QTextDocumentFragment::fromHtml(strText).toPlainText() : strText;
}
