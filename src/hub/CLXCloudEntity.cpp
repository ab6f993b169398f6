#include "hub/CLXCloudEntity.h"

#include "CloudAPI/BaseDrive.h"
#include "core/TempHelper.h"

namespace {

struct TypeCategory {
    const char* driveType;
    CloudCategory category;
};

// The clouds whose sidebar entries get their own icon and category.
constexpr TypeCategory kTypes[] = {
    {"google", CloudCategory::GoogleDrive},     {"dropbox", CloudCategory::Dropbox},
    {"onedrive", CloudCategory::OneDrive},      {"box", CloudCategory::Box},
    {"pcloud", CloudCategory::PCloud},          {"facebook", CloudCategory::Facebook},
    {"twitter", CloudCategory::Twitter},        {"instagram", CloudCategory::Instagram},
    {"iclouddrive", CloudCategory::ICloudDrive}, {"googlephoto", CloudCategory::GooglePhotos},
    {"yandex", CloudCategory::Yandex},
};

} // namespace

std::optional<CloudCategory> CLXCloudEntity::categoryForDriveType(const QString& driveType)
{
    for (const TypeCategory& row : kTypes) {
        if (driveType == QLatin1String(row.driveType))
            return row.category;
    }
    return std::nullopt;
}

void CLXCloudEntity::setDriveDefultImage(const BaseDrive& drive, CLXCloudEntity& entity)
{
    const QString type = drive.driveType();
    if (const auto category = categoryForDriveType(type)) {
        entity.setImage(TempHelper::getCloudImage(type));
        entity.setCategoryCloudEnum(*category);
    }
    entity.setEmail(drive.driveEmail());
    entity.setName(drive.displayName());
    entity.setTotalSize(drive.totalCapacity());
    entity.setDriveID(drive.driveID());
}
