/*
 * Looks up a drive type's sidebar category in the provider registry and copies a linked drive's
 * icon, category, e-mail, name, total size and id into a sidebar entry.
 */
#include "hub/CLXCloudEntity.h"

#include "CloudAPI/BaseDrive.h"
#include "core/ProviderDescriptor.h"
#include "core/TempHelper.h"

std::optional<CloudCategory> CLXCloudEntity::categoryForDriveType(const QString& driveType)
{
    // The clouds whose sidebar entries get their own icon and category.
    if (const ProviderDescriptor* row = ProviderRegistry::findDriveType(driveType))
        return row->category;
    return std::nullopt;
}

void CLXCloudEntity::setDriveDefultImage(const BaseDrive& drive, CLXCloudEntity& entity)
{
    const QString type = drive.driveType();
    if (const auto category = categoryForDriveType(type)) {
        entity.setImage(TempHelper::getCloudImage(type));
        entity.setCategoryCloudEnum(*category);
    }
    // These four are copied for every drive, known type or not, overwriting whatever the entry
    // already held.
    entity.setEmail(drive.driveEmail());
    entity.setName(drive.displayName());
    entity.setTotalSize(drive.totalCapacity());
    entity.setDriveID(drive.driveID());
}
