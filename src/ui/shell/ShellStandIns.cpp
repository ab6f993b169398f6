#include "ui/shell/ShellStandIns.h"

#include "core/LocalizedText.h"

#include <QLabel>
#include <QVBoxLayout>

CLXShellPage::CLXShellPage(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(title);
    auto* column = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label);
    m_label->setText(title);
}

void CLXShellPage::cloudDriveDetailSwitch(const CLXCloudEntityPtr& entity)
{
    if (!entity)
        return;
    m_label->setText(entity->name().isEmpty() ? LocalizedText(QStringLiteral("Home_Title")) : entity->name());
}

QString CLXShellPage::shownTitle() const
{
    return m_label->text();
}
