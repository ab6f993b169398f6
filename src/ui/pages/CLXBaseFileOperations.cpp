// The file operations of the file-list page base: sync and share preambles, star
// and unstar batches, reload, download, delete, rename and new folder, move and
// copy to a destination folder (by transfers on clouds without a copy request),
// the in-application clipboard and the item buttons' hooks.
#include "ui/pages/CLXBaseViewController.h"
#include "ui/share/CLXShareAlertViewController.h"

#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "CloudAPI/model/CLXClipboard.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXMoveAlertViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/pages/CLXPageListModel.h"
#include "ui/sync/CLXSyncAlertViewController.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace std::chrono_literals;
using namespace CLXFileOperations;

namespace {

// Batches reach the manager this long after their prompt and their greyed items have been set up.
constexpr auto managerCallDelay = 500ms;

QString lt(const char* key)
{
    // Looks up the localized text for an ASCII key.
    return LocalizedText(QString::fromLatin1(key));
}

void logInfo(const QString& line)
{
    // Empty log lines are skipped.
    if (!line.isEmpty())
        CLXLogManager::singleton().writeInfoLog(line);
}

} // namespace

// ---------------------------------------------------------------- helpers

ProviderKind CLXBaseViewController::pageKind() const
{
    // Returns None when there is no manager, or when the manager has no drive.
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    return drive ? kindOf(drive->driveType()) : ProviderKind::None;
}

QString CLXBaseViewController::pageDriveType() const
{
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    return drive ? drive->driveType() : QString();
}

void CLXBaseViewController::clearGridSelection()
{
    m_collectionView->setSelectionIndexes({});
}

// ---------------------------------------------------------------- sync and share

void CLXBaseViewController::sync(const CLXActionSender& sender)
{
    // This branch runs only when the list is empty, the page answers empty-folder syncs, and an
    // alert host is free. Any other value of m_currentFaileEnum falls through to the normal sync.
    if (m_dataSourAryM.isEmpty() && answersEmptyFolderSync() && freeAlertHost()) {
        // The empty folder view answers with its own state.
        switch (m_currentFaileEnum) {
        case 0:
            // Only answer 1 goes on. It is the same confirming answer that deleteFile acts on.
            if (showAlertText(lt("NOData_Sync"), QString(), lt("Button_Cancel"), lt("Mouse_Right_Menu_3")) == 1)
                upload(sender);
            return;
        case 1:
            if (showAlertText(lt("NOInternet_Sync"), QString(), lt("Button_Cancel"), lt("Mouse_Right_Menu_6")) == 1)
                reload(sender);
            return;
        case 2:
            if (showAlertText(lt("CWTitle_CloudRelogin"), lt("CWTip_CloudRelogin"), lt("Button_Cancel"),
                              lt("NOData_Logon_Again"))
                == 1) {
                // iCloud Drive opens its own login window. Other clouds are added again through
                // the cloud manager by drive type.
                if (pageKind() == ProviderKind::ICloudDrive)
                    showiCloudLoginWindow();
                else
                    CLXCloudManager::singleton().addCloud(pageDriveType());
            }
            return;
        default: break;
        }
    }
    // Without a free alert host, no editor opens.
    CLXAlertSuperView* host = freeAlertHost();
    if (!host)
        return;
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    // With no items, the editor opens for the page's own drive with an empty list.
    if (items.isEmpty()) {
        openSyncEditor(m_baseManager ? m_baseManager->baseDrive() : nullptr, {}, host);
        return;
    }
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // The first item alone decides which cloud's manager is used.
    const auto manager = items.first() ? hub.getCloudManager(hub.getBindDrive(items.first()->driveID())) : nullptr;
    if (!manager) {
        // The items' cloud is no longer linked.
        showAlertText(lt("CW_History_Title_LoseData"), lt("CW_History_Tip_LoseData"), lt("Button_Ok"));
        return;
    }
    openSyncEditor(manager->baseDrive(), items, host);
}

void CLXBaseViewController::share(const CLXActionSender& sender)
{
    CLXAlertSuperView* host = freeAlertHost();
    if (!host)
        return;
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    if (items.isEmpty() || !items.first())
        return;
    logInfo(logLine(pageKind(), FileOp::Share));
    openShareDialog(items.first(), host);
}

void CLXBaseViewController::openSyncEditor(const std::shared_ptr<BaseDrive>& drive,
                                           const QList<CLXDriveModelPtr>& items, CLXAlertSuperView* host)
{
    // One editor per page, kept for the page's life.
    auto* editor = findChild<CLXSyncAlertViewController*>(QString(), Qt::FindDirectChildrenOnly);
    // The editor is looked up among direct children only, so a nested editor is never reused.
    if (!editor)
        editor = new CLXSyncAlertViewController(this);
    editor->showSyncAlertViewWithBaseManager(drive, items, host, m_displayDelegate);
}

CLXShareAlertViewController* CLXBaseViewController::shareAlertView()
{
    // Created on first use, with the page as parent.
    if (!m_shareAlertView)
        m_shareAlertView = new CLXShareAlertViewController(this);
    return m_shareAlertView;
}

void CLXBaseViewController::openShareDialog(const CLXDriveModelPtr& item, CLXAlertSuperView* host)
{
    // A released page opens no share dialog.
    if (!m_released)
        shareAlertView()->showShareAlertViewWithSuperView(host, item, false);
}

// ---------------------------------------------------------------- item buttons

void CLXBaseViewController::itemStar(const CLXDriveModelPtr& item)
{
    if (!item)
        return;
    // The star state decides the direction, so the item button toggles.
    if (item->isStar())
        cancelStar(CLXActionSender::forItem(item));
    else
        star(CLXActionSender::forItem(item));
}

void CLXBaseViewController::itemShare(const CLXDriveModelPtr& item)
{
    if (!item)
        return;
    if (CLXAlertSuperView* host = freeAlertHost())
        openShareDialog(item, host);
}

void CLXBaseViewController::itemSync(const CLXDriveModelPtr& item)
{
    if (!item)
        return;
    CLXAlertSuperView* host = freeAlertHost();
    if (!host)
        return;
    openSyncEditor(CLXCloudManager::singleton().getBindDrive(item->driveID()), {item}, host);
}

void CLXBaseViewController::itemDownload(const CLXDriveModelPtr& item)
{
    if (item)
        download(CLXActionSender::forItem(item));
}

// ---------------------------------------------------------------- favourites

void CLXBaseViewController::star(const CLXActionSender& sender)
{
    QList<CLXDriveModelPtr> items;
    // An item passed in is starred as it is. From the selection, only the items not yet starred
    // are kept.
    if (sender.isItem()) {
        items = {sender.item};
    } else {
        const QList<CLXDriveModelPtr> selected = selectedModels();
        for (const auto& item : selected) {
            if (item && !item->isStar())
                items << item;
        }
        if (items.isEmpty()) {
            // When nothing is left, a failure prompt shows. It uses the singular text only when
            // exactly one item was selected.
            loadPromtViewTitle(lt(selected.size() == 1 ? "FailedMessage_FavoriteFailed" : "FailedMessage_FavoriteFaileds"),
                               1);
            return;
        }
    }
    startStarBatch(items, false);
}

void CLXBaseViewController::cancelStar(const CLXActionSender& sender)
{
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    if (items.isEmpty())
        return;
    startStarBatch(items, true);
}

void CLXBaseViewController::startStarBatch(const QList<CLXDriveModelPtr>& items, bool cancel)
{
    // The key names this batch. If the same batch is already in m_promptDic, a repeat request is
    // ignored.
    const QString key = starBatchKey(items, cancel);
    if (m_promptDic.contains(key))
        return;
    // Cancelling has one title. Starring picks a singular or plural title by count.
    const QString title = cancel              ? lt("MainTopTips_favoriteTips")
                          : items.size() == 1 ? lt("MainTopTips_collectTips")
                                              : lt("MainTopTips_collectTipsItems");
    auto model = std::make_shared<CLXBatchPromptModel>();
    model->promptView = loadDeletePromtViewTitle(title);
    model->totalCount = int(items.size());
    // The entry records the prompt, the items and the click counter at the moment the batch
    // starts.
    m_promptDic.insert(key, CLXBatchEntry{model, items, m_doubleclickCount, {}});
    const QString line = logLine(pageKind(), cancel ? FileOp::CancelStar : FileOp::Star);
    // The rows are copied into the delayed call, so it does not depend on the caller's list.
    const CLXDriveModelList rows(items.cbegin(), items.cend());
    Dispatch::dispatchAfter(managerCallDelay, [rows, cancel, line] {
        logInfo(line);
        if (cancel)
            CloudHubContent::deleteContent(CLXCloudManager::singleton(), rows, ContentKind::Favorites);
        else
            CloudHubContent::addContent(CLXCloudManager::singleton(), rows);
    });
}

// ---------------------------------------------------------------- reload and download

void CLXBaseViewController::sendReloadUsageEvent() const
{
    const QString type = pageDriveType();
    const ProviderDescriptor* row = ProviderRegistry::find(type);
    // The custom dimension is set only for descriptors with usage.downloads. The refresh event is
    // always sent.
    if (row && row->usage.downloads) {
        UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()},
                                       {QStringLiteral("driveType"), row->word}});
    }
    UsageTracker::event(TrackerEventCategory::CloudOperate, TrackerEventAction::Refresh, TrackerLabelKind::Success,
                        QString(), 0, UsageTracker::getCustomDictionary());
}

void CLXBaseViewController::reload(const CLXActionSender&)
{
    sendReloadUsageEvent();
    // Pending queue operations are cancelled even when there is no manager to reload from.
    m_queue->cancelAllOperations();
    if (!m_baseManager)
        return;
    // The page becomes the manager's delegate before the request, so the replies reach it.
    becomeManagerDelegate();
    m_baseManager->recursiveDirectoryContentsDics(m_currentDriveID, true);
}

void CLXBaseViewController::download(const CLXActionSender& sender)
{
    // An item handed in counts only while the page shows it.
    if (sender.isItem() && !m_dataSourAryM.contains(sender.item))
        return;
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    if (items.isEmpty() || !m_baseManager)
        return;
    QPointer<CLXBaseViewController> self(this);
    // The download starts only after a folder has been chosen, and only if the page still exists.
    chooseDownloadFolder([self, items](const QString& folder) {
        if (self)
            self->downloadItems(items, folder, true);
    });
}

// ---------------------------------------------------------------- delete

void CLXBaseViewController::deleteFile(const CLXActionSender& sender)
{
    // What will be deleted: the item handed in, else the selection.
    const qsizetype count = sender.isItem() ? 1 : selectedItems().size();
    // With nothing selected, no confirmation shows.
    if (count == 0)
        return;
    // one is true only for a count of 1, since a count of 0 has already returned.
    const bool one = count < 2;
    const int answer = showAlertText(lt(one ? "CWTitle_DeleteFile" : "CWTitle_DeleteFileItems"),
                                     lt(one ? "CWTip_DeleteFile" : "CWTip_DeleteFileItems"), lt("Button_No"),
                                     lt("Button_Yes"));
    if (answer == 1)
        doSureDelete(sender);
}

void CLXBaseViewController::doSureDelete(const CLXActionSender& sender)
{
    const ProviderKind kind = pageKind();
    QList<CLXDriveModelPtr> items;
    if (sender.isItem()) {
        items = {sender.item};
    } else {
        // The selection is read again here, and it may have emptied since the confirmation.
        items = selectedModels();
        if (items.isEmpty())
            return;
    }
    // The grid selection is cleared before the items are greyed.
    clearGridSelection();
    QVariantList records;
    for (const auto& item : items) {
        // Forbidden items ignore grid clicks until the reply arrives. Each record is built from
        // the item's current state.
        item->setIsForbiddden(true);
        records << deleteRecord(kind, *item);
    }
    refreshItems(items);
    // The key also takes whether the request came from a single item.
    const QString key = deleteBatchKey(items, sender.isItem());
    auto model = std::make_shared<CLXBatchPromptModel>();
    model->promptView =
        loadDeletePromtViewTitle(lt(items.size() == 1 ? "MainTopTips_deleteTips" : "MainTopTips_deleteTipsItems"));
    model->totalCount = int(items.size());
    m_promptDic.insert(key, CLXBatchEntry{model, items, m_doubleclickCount, {}});
    // The manager and delegate are captured by value, so the delayed call uses the ones current at
    // the request. A null manager makes it stop.
    const auto manager = m_baseManager;
    const std::shared_ptr<CLXDriveDelegate> receiver = m_driveDelegate;
    const QString line = logLine(kind, FileOp::Delete);
    Dispatch::dispatchAfter(managerCallDelay, [manager, receiver, records, line] {
        logInfo(QStringLiteral("start deleteDriveItem"));
        if (!manager)
            return;
        manager->setDelegate(receiver);
        logInfo(line);
        manager->deleteDriveItem(records);
    });
}

// ---------------------------------------------------------------- inline name edits

namespace {

// The field of an existing list cell (column 0) at a row.
QLineEdit* listNameField(CLXCustomTableView* table, int row)
{
    // A negative row has no cell.
    if (row < 0)
        return nullptr;
    QWidget* cell = table->viewAtRow(row);
    if (!cell) {
        // The rows changed since the list was last laid out (a reply landed meanwhile):
        // its cells come now, or the edit the user asked for would never open.
        table->layoutRowViews();
        cell = table->viewAtRow(row);
    }
    // The field is found by its object name inside the cell, and it is null when the cell has
    // none.
    return cell ? cell->findChild<QLineEdit*>(QStringLiteral("fileName")) : nullptr;
}

} // namespace

QLineEdit* CLXBaseViewController::openGridNameEditor(int index, const QString& name)
{
    // Any earlier grid editor closes first, so at most one exists.
    closeGridNameEditor();
    if (index < 0 || index >= m_dataSourAryM.size())
        return nullptr;
    // The item is scrolled into view before its name rectangle is read.
    m_collectionView->scrollTo(m_listModel->index(index, 0));
    auto* editor = new QLineEdit(m_collectionView->viewport());
    editor->setObjectName(QStringLiteral("gridNameEditor"));
    editor->setAlignment(Qt::AlignCenter);
    // The editor covers the name rectangle with 2 pixels to spare on each side.
    editor->setGeometry(m_collectionView->nameRect(index).adjusted(-2, -2, 2, 2));
    editor->setText(name);
    connect(editor, &QLineEdit::textEdited, this, [this, editor](const QString& text) {
        // The characters a name may not hold go as they are typed.
        if (dropForbiddenCharacters(editor, text))
            promptNoContainSpecialChar();
    });
    m_gridNameEditor = editor;
    editor->show();
    return editor;
}

void CLXBaseViewController::closeGridNameEditor()
{
    if (QLineEdit* editor = m_gridNameEditor) {
        // The pointer is cleared first, so endNameEdit no longer treats this editor as the current
        // grid editor.
        m_gridNameEditor = nullptr;
        // Hiding the focused editor would hand the focus on to the next field (the search
        // field), which would then take Edit > Paste meant for the folder.
        if (editor->hasFocus())
            editor->clearFocus();
        editor->hide();
        // deleteLater lets a signal still being delivered from the editor finish first.
        editor->deleteLater();
    }
}

void CLXBaseViewController::refreshItems(const QList<CLXDriveModelPtr>& items)
{
    // The list's cells take the items' new state (greyed, a new name) when their rows change.
    for (const auto& item : items) {
        // Items without a row in the list model are skipped.
        const int row = item ? m_listModel->rowOf(item.get()) : -1;
        if (row >= 0)
            m_listModel->rowsChanged(row, row);
    }
    reloadViews();
}

void CLXBaseViewController::beginNameEdit(QLineEdit* field)
{
    // The previous field's return hook is dropped, so only the field being edited ends an edit.
    QObject::disconnect(m_nameEditReturn);
    m_nameField = field;
    // The field's style is kept and restored by endNameEdit.
    m_nameFieldStyle = field->styleSheet();
    // Framed while it is edited, whether or not the window is active.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; "
                                        "selection-background-color: %2; selection-color: black; }")
                             .arg(SkinPalette(QStringLiteral("text_click_normalColor")).name(),
                                  SkinPalette(QStringLiteral("Collection_selectedColor")).name()));
    field->setReadOnly(false);
    field->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    field->setFocusPolicy(Qt::StrongFocus);
    field->selectAll();
    field->setFocus(Qt::MouseFocusReason);
    QPointer<QLineEdit> watched(field);
    m_nameEditReturn = connect(field, &QLineEdit::returnPressed, this, [this, watched] {
        // Return is ignored once the field is gone, or once another field has taken over.
        if (watched && watched == m_nameField)
            nameEditReturned(watched->text());
    });
}

void CLXBaseViewController::endNameEdit()
{
    QObject::disconnect(m_nameEditReturn);
    // The grid editor is skipped here, because closeGridNameEditor below deletes it instead.
    if (QLineEdit* field = m_nameField; field && field != m_gridNameEditor) {
        field->deselect();
        field->setStyleSheet(m_nameFieldStyle);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        field->clearFocus();
    }
    m_nameField = nullptr;
    closeGridNameEditor();
    // Both modes are cleared, so nameEditReturned does nothing until a new edit begins.
    m_isRenameing = false;
    m_isCreateFolder = false;
}

void CLXBaseViewController::nameEditReturned(const QString& typed)
{
    // A rename takes precedence if both flags are set.
    if (m_isRenameing)
        execRename(typed);
    else if (m_isCreateFolder)
        execCreateFolder(typed);
}

void CLXBaseViewController::rename(const CLXActionSender& sender)
{
    if (m_isRenameing)
        return;
    // Any mode other than grid edits in the list's name field.
    if (m_curSelectView != 1) {
        // The row is chosen in order: the item passed in, then the first selected row, then the
        // row of m_currentModel.
        int row = -1;
        if (sender.isItem())
            row = int(m_dataSourAryM.indexOf(sender.item));
        else if (const CLXIndexSet selected = selectedItems(); !selected.isEmpty())
            row = selected.first();
        else if (m_currentModel)
            row = int(m_dataSourAryM.indexOf(m_currentModel)); // the row last clicked
        QLineEdit* field = listNameField(m_itemTableView, row);
        // A row of -1, or a row with no cell, opens no edit.
        if (!field)
            return;
        m_renameDriveModel = m_dataSourAryM.at(row);
        // The old name is kept in m_saveName.
        m_saveName = m_renameDriveModel->displayName();
        m_isRenameing = true;
        beginNameEdit(field);
        return;
    }
    int index = -1;
    if (sender.isItem())
        index = int(m_dataSourAryM.indexOf(sender.item));
    else if (const CLXIndexSet selected = selectedItems(); !selected.isEmpty())
        index = selected.first();
    // The grid has no fallback to the last-clicked item.
    if (index < 0)
        return;
    const CLXDriveModelPtr item = m_dataSourAryM.at(index);
    QLineEdit* editor = openGridNameEditor(index, item->displayName());
    if (!editor)
        return;
    m_renameDriveModel = item;
    m_saveName = item->displayName();
    m_isRenameing = true;
    beginNameEdit(editor);
}

void CLXBaseViewController::saveRenameModel(const CLXDriveModelPtr& item, const QString& typed)
{
    if (!item || !m_baseManager)
        return;
    const ProviderKind kind = pageKind();
    // The name sent is derived from the item and the typed text by renameFinalName.
    const QString finalName = renameFinalName(*item, typed);
    const QVariantList records{renameRecord(kind, *item, finalName)};
    becomeManagerDelegate();
    logInfo(QStringLiteral("start reName"));
    logInfo(logLine(kind, FileOp::Rename));
    // The new name travels as its own field, never joined into a path here.
    m_baseManager->reName(finalName, records, item);
}

void CLXBaseViewController::createFolder(const CLXActionSender&)
{
    // Every check mark is cleared before the new folder appears.
    m_selectAllBtn->setState(0);
    for (const auto& item : m_dataSourAryM) {
        if (item)
            item->setCheckState(0);
    }
    if (m_newDriveModel) {
        // An unfinished placeholder of an earlier edit goes.
        if (const qsizetype at = m_dataSourAryM.indexOf(m_newDriveModel); at >= 0 && m_newDriveModel->fileName().isEmpty()
                                                                          && !m_newDriveModel->isForbiddden()) {
            // An earlier placeholder is removed only while it still has no file name and is not
            // forbidden. It is taken out of both the page list and the list model at the same
            // index.
            m_dataSourAryM.removeAt(at);
            m_listModel->removeRows(int(at), 1);
        }
    }
    auto placeholder = std::make_shared<CLXDriveModel>();
    placeholder->setIsFolder(true);
    placeholder->setExtension(QStringLiteral("Folder"));
    placeholder->setIConimage(Bundle::imageNamed(QStringLiteral("def_folder_mac")));
    placeholder->setTransferImage(Bundle::imageNamed(QStringLiteral("def_folder_mac40")));
    placeholder->setFileName(QString());
    placeholder->setDisplayName(lt("Mouse_Right_Menu_7"));
    placeholder->setFileTypeEnum(FileTypeCode(12));
    placeholder->setClickNumber(m_doubleclickCount);
    m_newDriveModel = placeholder;
    // The grid shows it last, the list first.
    const int row = m_curSelectView == 1 ? int(m_dataSourAryM.size()) : 0;
    m_dataSourAryM.insert(row, placeholder);
    m_listModel->insertModel(row, placeholder);
    m_collectionView->reloadData();
    reloadViews();
    m_itemTableView->scrollToTop();
    QPointer<CLXBaseViewController> self(this);
    // Editing starts 100 ms later, after the views have reloaded. It runs only if the page still
    // exists.
    QTimer::singleShot(100, this, [self] {
        if (self)
            self->setCreateFolderIsEditing();
    });
}

void CLXBaseViewController::setCreateFolderIsEditing()
{
    if (!m_newDriveModel)
        return;
    // The name is chosen to be free among the current items, leaving the placeholder itself out.
    const QString name = freeFolderName(lt("Mouse_Right_Menu_7"), m_dataSourAryM, m_newDriveModel.get());
    const int row = int(m_dataSourAryM.indexOf(m_newDriveModel));
    // A placeholder removed in the meantime opens no edit.
    if (row < 0)
        return;
    QLineEdit* field = nullptr;
    if (m_curSelectView == 1) {
        field = openGridNameEditor(row, name);
    } else {
        field = listNameField(m_itemTableView, row);
        if (field)
            field->setText(name);
    }
    if (!field)
        return;
    m_saveName = name;
    // The placeholder shows the proposed name before editing starts.
    m_newDriveModel->setDisplayName(name);
    m_isCreateFolder = true;
    beginNameEdit(field);
}

// ---------------------------------------------------------------- move and copy

void CLXBaseViewController::move(const CLXActionSender& sender)
{
    startMoveOrCopy(sender, true);
}

void CLXBaseViewController::copyItem(const CLXActionSender& sender)
{
    startMoveOrCopy(sender, false);
}

void CLXBaseViewController::startMoveOrCopy(const CLXActionSender& sender, bool isMove)
{
    const QList<CLXDriveModelPtr> items = actionItems(sender);
    if (items.isEmpty())
        return;
    CLXAlertSuperView* host = freeAlertHost();
    if (!host)
        return;
    QPointer<CLXBaseViewController> self(this);
    // A null folder means the user cancelled, and then nothing changes.
    showMoveDestination(items, isMove, host, [self, items, isMove](const CLXDriveModelPtr& folder) {
        // Nothing chosen (Cancel): nothing changes.
        if (self && folder)
            self->moveOrCopyToFolder(items, isMove ? MoveCopyKind::Move : MoveCopyKind::Copy, folder);
    });
}

void CLXBaseViewController::showMoveDestination(const QList<CLXDriveModelPtr>& items, bool isMove,
                                                CLXAlertSuperView* host,
                                                std::function<void(const CLXDriveModelPtr&)> done)
{
    // Without a dialog or host, done still runs with nullptr, so the caller takes it as a cancel.
    if (!m_moveAlertView || !host) {
        if (done)
            done(nullptr);
        return;
    }
    m_moveAlertView->showMoveDestinationWith(m_baseManager, host, m_currentDriveID, items, isMove, std::move(done));
}

CLXDriveModelPtr CLXBaseViewController::makeCopyTransferItem(const CLXDriveModel& item) const
{
    // Each item downloads into a folder of its own that no other copy uses.
    QTemporaryDir folder(TempHelper::getAppTempPath() + QStringLiteral("/copy-XXXXXX"));
    // The folder is kept after the QTemporaryDir object ends, so the download can still land in
    // it.
    folder.setAutoRemove(false);
    // If the unique folder fails, the app's temp path is created and used directly.
    if (!folder.isValid())
        QDir().mkpath(TempHelper::getAppTempPath());
    auto transfer = std::make_shared<CLXDriveModel>();
    transfer->reconstructingModel(item, folder.isValid() ? folder.path() : TempHelper::getAppTempPath(), false);
    return transfer;
}

void CLXBaseViewController::moveOrCopyToFolder(const QList<CLXDriveModelPtr>& items, MoveCopyKind operation,
                                               const CLXDriveModelPtr& folder)
{
    if (items.isEmpty() || !folder || !m_baseManager)
        return;
    const ProviderKind kind = pageKind();
    const bool isMove = operation == MoveCopyKind::Move;
    // Only copies go by transfer, and only on kinds that copiesByTransfer reports. A move always
    // sends move records.
    const bool byTransfer = !isMove && copiesByTransfer(kind);
    QVariantList records;
    DriveItemList transfers;
    QList<CLXDriveModelPtr> transferModels;
    for (const auto& item : items) {
        if (isMove) {
            records << moveRecord(kind, *item, m_currentDriveID);
        } else if (byTransfer) {
            auto transfer = makeCopyTransferItem(*item);
            transfers.push_back(transfer);
            transferModels << transfer;
        } else {
            records << copyRecord(kind, *item);
        }
    }
    // A transfer batch has no target string; its uploads use the folder set on each transfer.
    const QString target = byTransfer ? QString() : destinationTarget(kind, *folder);

    clearGridSelection();
    for (const auto& item : items)
        item->setIsForbiddden(true);
    // The items are greyed and forbidden before the request is sent.
    refreshItems(items);

    const QString key = moveCopyBatchKey(items, isMove);
    auto model = std::make_shared<CLXBatchPromptModel>();
    const bool one = items.size() == 1;
    QString title;
    switch (operation) {
    case MoveCopyKind::Move: title = lt(one ? "MainTopTips_moveTips" : "MainTopTips_moveTipsItems"); break;
    case MoveCopyKind::Copy: title = lt(one ? "MainTopTips_copyTips" : "MainTopTips_copyTipsItems"); break;
    // A paste's title is formatted with 0 done out of the item count.
    case MoveCopyKind::Paste: title = formatText(QStringLiteral("MainTopTips_CopyProgressTips"), {0, items.size()}); break;
    }
    model->promptView = loadDeletePromtViewTitle(title);
    model->totalCount = int(items.size());
    model->targetFileID = promptTargetFileID(kind, *folder);
    // Only copies and pastes record a target path.
    if (!isMove)
        model->targetPath = promptTargetPath(kind, *folder);
    m_promptDic.insert(key, CLXBatchEntry{model, items, m_doubleclickCount, {}});

    // Every item makes a transfer when byTransfer holds, so transferModels and items line up by
    // index.
    for (qsizetype i = 0; i < transferModels.size(); ++i) {
        transferModels.at(i)->setUploadDocwsID(folder->docwsID());
        transferModels.at(i)->setUploadParent(folder->itemIDOrPath());
        observeCopyTransfer(transferModels.at(i), items.at(i)->itemIDOrPath());
    }

    const auto manager = m_baseManager;
    const std::shared_ptr<CLXDriveDelegate> receiver = m_driveDelegate;
    // A paste sends no operation log lines.
    const bool logs = operation != MoveCopyKind::Paste;
    Dispatch::dispatchAfter(managerCallDelay, [manager, receiver, records, transfers, target, isMove, byTransfer, logs,
                                               kind] {
        if (isMove) {
            logInfo(QStringLiteral("start move"));
            manager->setDelegate(receiver);
            logInfo(logLine(kind, FileOp::Move));
            manager->moveToNewParent(target, records);
        } else if (byTransfer) {
            manager->setDelegate(receiver);
            if (logs)
                logInfo(logLine(kind, FileOp::Copy));
            manager->downloadItems(transfers);
        } else {
            if (logs)
                logInfo(QStringLiteral("start copy"));
            manager->setDelegate(receiver);
            if (logs)
                logInfo(logLine(kind, FileOp::Copy));
            manager->copyToNewParentIDOrPath(target, records);
        }
    });
}

void CLXBaseViewController::observeCopyTransfer(const CLXDriveModelPtr& transfer, const QString& sourceID)
{
    QPointer<CLXBaseViewController> self(this);
    const std::weak_ptr<CLXBaseManager> weakManager = m_baseManager;
    const auto drive = m_baseManager ? m_baseManager->baseDrive() : nullptr;
    const QString driveID = drive ? drive->driveID() : QString();
    const QString driveType = drive ? drive->driveType() : QString();
    // The token lives in a shared_ptr so that the observer can read its own id, which is only
    // known after addObserver returns.
    auto token = std::make_shared<DownLoadAndUploadItem::ObservationToken>(0);
    *token = transfer->addObserver(ItemKey::state, [self, weakManager, driveID, driveType, sourceID,
                                                    token](DownLoadAndUploadItem& changed, const QString&,
                                                           const QVariant& value) {
        if (!self)
            return;
        // Changes from anything other than a CLXDriveModel are ignored.
        auto* item = dynamic_cast<CLXDriveModel*>(&changed);
        if (!item)
            return;
        const auto state = TransferState(value.toULongLong());
        switch (state) {
        case TransferState::Downloaded: {
            // After the download, the copy is pointed at the page's drive. Its source becomes the
            // history id, and it is uploaded as a new item.
            item->setDriveID(driveID);
            item->setDriveType(driveType);
            item->setHistoryID(sourceID);
            // Uploaded, it is a new document: the service gives its id (and its name, when taken).
            item->setItemIDOrPath(QString());
            item->setDocwsID(QString());
            // No upload happens if the manager has gone.
            if (const auto manager = weakManager.lock())
                manager->uploadItem(std::static_pointer_cast<DownLoadAndUploadItem>(item->shared_from_this()));
            return;
        }
        case TransferState::Uploaded: {
            const QVariantMap report{{QStringLiteral("deleteItem"), sourceID},
                                     {QStringLiteral("targetID"), item->itemIDOrPath()},
                                     {QStringLiteral("docwsID"), item->docwsID()},
                                     {QStringLiteral("zone"), item->zone()},
                                     {QStringLiteral("etag"), item->etag()},
                                     {QStringLiteral("targetName"), item->fileName()},
                                     {QStringLiteral("type"), QStringLiteral("copy")}};
            // Observation stops before the report, so later state changes of this transfer go
            // unanswered.
            self->stopObservingCopyTransfer(*token);
            // The success report is handled on the main thread, and only if the page still exists.
            Dispatch::dispatchMain([self, report] {
                if (self)
                    self->driveBatchRequestWithSuccess(report, false);
            });
            return;
        }
        case TransferState::DownloadFailed:
        case TransferState::UploadFailed:
        // A cancelled transfer never finishes: it counts as that item's failure.
        case TransferState::DownloadCancelled:
        case TransferState::UploadCancelled: {
            // A failure report carries only the source id and the type.
            const QVariantMap report{{QStringLiteral("deleteItem"), sourceID}, {QStringLiteral("type"), QStringLiteral("copy")}};
            self->stopObservingCopyTransfer(*token);
            Dispatch::dispatchMain([self, report] {
                if (self)
                    self->driveBatchRequestWithFail(report, false);
            });
            return;
        }
        default: return;
        }
    });
    // Only a non-zero token is recorded.
    if (*token)
        m_copyObservations.insert(*token, transfer);
}

void CLXBaseViewController::stopObservingCopyTransfer(quint64 token)
{
    // An unknown token is ignored, and a known one is removed from the map as it is used.
    if (const auto transfer = m_copyObservations.take(token))
        transfer->removeObserver(token);
}

QList<CLXDriveModelPtr> CLXBaseViewController::observedCopyTransfers() const
{
    return m_copyObservations.values();
}

// ---------------------------------------------------------------- clipboard

void CLXBaseViewController::copyToPasteboard()
{
    const ProviderDescriptor* row = ProviderRegistry::find(pageDriveType());
    // Drives with a social source refuse both copy and paste with a tip.
    if (row && row->socialSource) {
        showNotSupportTip();
        return;
    }
    // The source folder is remembered, so a paste into the same folder can be refused.
    m_saveCurID = m_currentDriveID;
    CLXClipboard& clipboard = CLXClipboard::singleton();
    clipboard.setOriBaseManager(m_baseManager);
    // The selected models and the source manager go to the shared clipboard.
    clipboard.setOriAryM(selectedModels());
}

void CLXBaseViewController::pasteboardCopyToDetailView()
{
    const ProviderDescriptor* row = ProviderRegistry::find(pageDriveType());
    if (row && row->socialSource) {
        showNotSupportTip();
        return;
    }
    if (!m_baseManager)
        return;
    // A paste that cannot be done says why.
    CLXClipboard& clipboard = CLXClipboard::singleton();
    const char* refusal = nullptr;
    // The checks run in order: the clipboard is empty, the items come from another manager, there
    // is no current folder, or the target is the source folder. The first that applies gives the
    // prompt.
    if (clipboard.oriAryM().isEmpty())
        refusal = "Paste_NothingCopied";
    else if (clipboard.oriBaseManager() != m_baseManager)
        refusal = "Paste_OtherCloud";
    else if (m_currentDriveID.isEmpty())
        refusal = "Paste_NoTarget";
    else if (m_currentDriveID == m_saveCurID)
        refusal = "Paste_SameFolder";
    if (refusal) {
        loadPromtViewTitle(lt(refusal), 1);
        return;
    }
    CLXDriveModelPtr target;
    // A current drive ID of "0" gets a target built here. Its ID, path and docws ID are "0", and
    // its name is the drive's name.
    if (m_currentDriveID == QLatin1String("0")) {
        target = std::make_shared<CLXDriveModel>();
        target->setItemIDOrPath(QStringLiteral("0"));
        target->setFilePath(QStringLiteral("0"));
        target->setDocwsID(QStringLiteral("0"));
        if (const auto drive = m_baseManager->baseDrive())
            target->setFileName(drive->driveName());
    } else {
        target = getCopyTargetModel();
    }
    if (!target) {
        loadPromtViewTitle(lt("Paste_NoTarget"), 1);
        return;
    }
    // The paste goes through the same path as a copy, using the Paste kind for its title and
    // logging.
    moveOrCopyToFolder(clipboard.oriAryM(), MoveCopyKind::Paste, target);
}
