#pragma once
// One row of the search's file-type or date-range drop-down: its text and the
// filter code it stands for (the other code stays 0).

#include <QString>

#include <cstdint>
#include <memory>

class CLXParamterItem {
public:
    QString title() const { return m_title; }
    void setTitle(const QString& value) { m_title = value; }
    int32_t fileType() const { return m_fileType; }
    void setFileType(int32_t value) { m_fileType = value; }
    int32_t dateType() const { return m_dateType; }
    void setDateType(int32_t value) { m_dateType = value; }

private:
    QString m_title;
    int32_t m_fileType = 0;
    int32_t m_dateType = 0;
};

using CLXParamterItemPtr = std::shared_ptr<CLXParamterItem>;
