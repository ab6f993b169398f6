#include "ui/controls/CLXAnalysisEntity.h"

CLXAnalysisEntity::CLXAnalysisEntity(QObject* parent) : QObject(parent) { }

CLXAnalysisEntity::~CLXAnalysisEntity() = default;

void CLXAnalysisEntity::setTitleName(const QString& titleName)
{
    if (m_titleName == titleName)
        return;
    m_titleName = titleName;
    emit titleNameChanged(m_titleName);
}

void CLXAnalysisEntity::setPromptName(const QString& promptName)
{
    if (m_promptName == promptName)
        return;
    m_promptName = promptName;
    emit promptNameChanged(m_promptName);
}
