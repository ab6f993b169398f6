#pragma once
// One entry of the add-cloud catalogue, or one linked cloud or page as the sidebar,
// the home page and the cloud choosers show it. Main thread.

#include "core/CloudCategory.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BaseDrive;

class CLXCloudEntity {
public:
    CLXCloudEntity() = default;

    // Fills a sidebar entry from a linked drive: the type's icon and CloudCategory when
    // the type is a known cloud (both left as they are otherwise), then the drive's
    // e-mail, display name, total size and id.
    static void setDriveDefultImage(const BaseDrive& drive, CLXCloudEntity& entity);
    // The CloudCategory of a drive type word, when it is a known cloud.
    static std::optional<CloudCategory> categoryForDriveType(const QString& driveType);

    QString name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }
    QImage image() const { return m_image; }
    void setImage(const QImage& value) { m_image = value; }
    QString email() const { return m_email; }
    void setEmail(const QString& value) { m_email = value; }
    qint32 categoryCloudEnum() const { return m_categoryCloudEnum; }
    void setCategoryCloudEnum(qint32 value) { m_categoryCloudEnum = value; }
    void setCategoryCloudEnum(CloudCategory value) { m_categoryCloudEnum = qint32(value); }
    QString driveID() const { return m_driveID; }
    void setDriveID(const QString& value) { m_driveID = value; }
    bool isBottomItem() const { return m_isBottomItem; }
    void setIsBottomItem(bool value) { m_isBottomItem = value; }
    QString lastVisitTime() const { return m_lastVisitTime; }
    void setLastVisitTime(const QString& value) { m_lastVisitTime = value; }
    qint64 totalSize() const { return m_totalSize; }
    void setTotalSize(qint64 value) { m_totalSize = value; }
    qint64 availableSize() const { return m_availableSize; }
    void setAvailableSize(qint64 value) { m_availableSize = value; }
    qint32 usersNumber() const { return m_usersNumber; }
    // Also hides the entry when the number is 0 or less.
    void setUsersNumber(qint32 value)
    {
        m_usersNumber = value;
        m_isHidden = value <= 0;
    }
    QString usersNumberStr() const { return m_usersNumberStr; }
    void setUsersNumberStr(const QString& value) { m_usersNumberStr = value; }
    QList<std::shared_ptr<CLXCloudEntity>>& cloudAry() { return m_cloudAry; }
    const QList<std::shared_ptr<CLXCloudEntity>>& cloudAry() const { return m_cloudAry; }
    void setCloudAry(const QList<std::shared_ptr<CLXCloudEntity>>& value) { m_cloudAry = value; }
    bool isClick() const { return m_isClick; }
    void setIsClick(bool value) { m_isClick = value; }
    bool isGrayReClick() const { return m_isGrayReClick; }
    void setIsGrayReClick(bool value) { m_isGrayReClick = value; }
    QString category() const { return m_category; }
    void setCategory(const QString& value) { m_category = value; }
    QString service() const { return m_service; }
    void setService(const QString& value) { m_service = value; }
    qint32 popular() const { return m_popular; }
    void setPopular(qint32 value) { m_popular = value; }
    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool value) { m_isHidden = value; }
    QString showSize() const { return m_showSize; }
    void setShowSize(const QString& value) { m_showSize = value; }
    bool isAddHidden() const { return m_isAddHidden; }
    void setIsAddHidden(bool value) { m_isAddHidden = value; }
    QString driveName() const { return m_driveName; }
    void setDriveName(const QString& value) { m_driveName = value; }

private:
    QString m_name;
    QImage m_image;
    QString m_email;
    qint32 m_categoryCloudEnum = 0;
    QString m_driveID;
    bool m_isBottomItem = false;
    QString m_lastVisitTime;
    qint64 m_totalSize = 0;
    qint64 m_availableSize = 0;
    qint32 m_usersNumber = 0;
    QString m_usersNumberStr;
    QList<std::shared_ptr<CLXCloudEntity>> m_cloudAry;
    bool m_isClick = false;
    bool m_isGrayReClick = false;
    QString m_category;
    QString m_service;
    qint32 m_popular = 0;
    bool m_isHidden = false;
    QString m_showSize;
    bool m_isAddHidden = false;
    QString m_driveName;
};

using CLXCloudEntityPtr = std::shared_ptr<CLXCloudEntity>;
