#include "ui/shell/ShellStandIns.h"

#include "core/LocalizedText.h"
#include "ui/shell/CLXMainViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

// ---- Sidebar

CLXMainNavigationView::CLXMainNavigationView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXMainNavigationView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("cloudList"));
    column->addWidget(m_list);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_delegate && row >= 0 && row < m_entities.size())
            m_delegate->cloudNavigationSwitch(m_entities[row]);
    });
}

void CLXMainNavigationView::addRelationCloudButton(const CLXCloudEntityPtr& entity, bool)
{
    m_entities.append(entity);
    const QString email = entity->email();
    m_list->addItem(email.isEmpty() ? entity->name() : QStringLiteral("%1\n%2").arg(entity->name(), email));
}

void CLXMainNavigationView::removeRelationCloudButton(const QString& driveID)
{
    for (int i = 0; i < m_entities.size(); ++i) {
        if (m_entities[i]->driveID() == driveID) {
            m_entities.removeAt(i);
            delete m_list->takeItem(i);
            return;
        }
    }
}

// ---- Pages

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
