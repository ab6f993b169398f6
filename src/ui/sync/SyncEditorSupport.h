#pragma once
// Small pieces the sync editor's panels share: the linked drives as the hub lists
// them, what the provider table says of a drive type, the check rules' walks over
// loaded tree rows, and label and link styling.

#include "CloudAPI/BaseDrive.h"
#include "ui/controls/CLXDriveListModel.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class CLXCanClickText;
class QLabel;

namespace SyncEditorSupport {

// How far a resting panel's top stays above the host's top edge.
constexpr int kOverhang = 8;

void postNotification(const QString& name, const QVariant& object);

std::vector<std::shared_ptr<BaseDrive>> linkedDrives();
std::shared_ptr<BaseDrive> linkedDrive(const QString& driveID);
QString driveTypeOf(const QString& driveID);
bool isICloud(const QString& driveType);
bool isSocialSource(const QString& driveType);

// A row of the editor's own with the listed item's fields: the manager's rows may be
// shared with the pages and the other tree, whose check states are theirs.
CLXDriveModelPtr copyRow(const CLXDriveModel& row);

// The model and its loaded descendants take the state.
void setStateDeep(const CLXDriveModelPtr& model, int state);
// Folders with loaded children take 1 when all children are 1, 0 when all are 0,
// else -1 (mixed), from the bottom up.
void summarise(const CLXDriveModelPtr& model);
// The topmost fully checked rows under (and including) a root.
void collectChosen(const CLXDriveModelPtr& root, QList<CLXDriveModelPtr>& out);
// The row and its loaded descendants, depth first.
void flatten(const CLXDriveModelPtr& root, QList<CLXDriveModelPtr>& out);
CLXDriveModelPtr firstChecked(const QList<CLXDriveModelPtr>& rows);

void setLabelColor(QLabel* label, const char* key);
// "SyncFilesControl_SelectCount" (one) or "SyncFilesControl_SelectCount1" with the count.
QString countText(int count);
// The whole help text as one link.
void setHelpLink(CLXCanClickText* text);
// Only a secure web page opens.
bool openHelpAddress(const QString& address);

} // namespace SyncEditorSupport
