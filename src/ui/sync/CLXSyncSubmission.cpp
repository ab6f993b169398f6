// The sync task editor's OK of the settings step: the record goes to the task
// service as a new server task, a local task or a change; then the task-created
// panel, the failure prompt and the help and add-cloud links.
#include "ui/sync/CLXSyncAlertViewController.h"

#include "ui_CLXSyncAlertViewController.h"

#include "SoftUpdate/CLXLogManager.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXOfflineTaskManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXCustomPopBtn.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/pages/CLXPageTypes.h"
#include "ui/sync/SyncEditorSupport.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>
#include <exception>

using namespace SyncEditorSupport;

// With a base manager, the source is that manager's drive, or empty when it has none. Otherwise it
// is the first selected row whose check state is nonzero (checked or mixed) and which carries a
// drive ID. An empty result makes both the local and the server submit return without doing
// anything.
QString CLXSyncAlertViewController::sourceDriveID() const
{
    if (m_baseManager)
        return m_baseManager->baseDrive() ? m_baseManager->baseDrive()->driveID() : QString();
    for (const auto& item : m_selectedAryM) {
        if (item && item->checkState() != 0 && !item->driveID().isEmpty())
            return item->driveID();
    }
    return {};
}

// The ID comes from the cloud manager of the drive linked to the target row, not from the row
// itself. It is empty when there is no target, when the row's drive is not linked, or when no
// manager or base drive exists.
QString CLXSyncAlertViewController::targetDriveID() const
{
    if (!m_targetItem)
        return {};
    const auto drive = linkedDrive(m_targetItem->driveID());
    const auto manager = drive ? CLXCloudManager::singleton().getCloudManager(drive) : nullptr;
    return manager && manager->baseDrive() ? manager->baseDrive()->driveID() : QString();
}

// Drive types are looked up among the linked drives, so an ID that is not linked gets an empty
// type.
SyncTaskRecord::Endpoints CLXSyncAlertViewController::endpoints(const QString& sourceID,
                                                                const QString& targetID) const
{
    SyncTaskRecord::Endpoints e;
    e.sourceDriveID = sourceID;
    e.targetDriveID = targetID;
    e.sourceDriveType = driveTypeOf(sourceID);
    e.targetDriveType = driveTypeOf(targetID);
    e.selected = m_selectedAryM;
    e.target = m_targetItem;
    return e;
}

void CLXSyncAlertViewController::warn(const QString& text)
{
    if (auto* d = display())
        d->loadPromtViewTitle(text, 1);
}

// Edit mode always goes to a modify request. Otherwise, selecting item view 3 chooses the local
// task; anything else creates a server task.
void CLXSyncAlertViewController::syncSettingAlertOkBtnClick(QObject*)
{
    // A second press while the delivered step slides away would make a second task.
    if (m_settingsLeaving)
        return;
    postNotification(QStringLiteral("Disable_Enter_State"), false);
    if (syncItemView(3)->isSelected() && !m_isEditSync)
        submitLocal();
    else if (m_isEditSync)
        submitModify();
    else
        submitCreate();
}

void CLXSyncAlertViewController::submitLocal()
{
    auto* ok = m_ui->syncSettingAlertOkBtn;
    // The iCloud local path never uses the busy button: it has no busy guard and no spinner, and
    // the delivery answers leave the button alone for it too.
    if (!m_isSelectiCoud && ok->isLogining())
        return;
    const QString sourceID = sourceDriveID();
    if (sourceID.isEmpty())
        return;
    if (!m_isSelectiCoud) {
        ok->loadAnimation();
        ok->setIsLogining(true);
        ok->update();
    }
    const QString targetID = targetDriveID();
    const SyncSettingsSnapshot s = snapshot();
    // For iCloud, the typed name is ignored and the task is named with the localized default and a
    // time stamp.
    const QString name = m_isSelectiCoud ? SyncTaskRecord::defaultName(now(), zone())
                                         : SyncTaskRecord::taskName(s.nameText, now(), zone());
    CLXOfflineTaskManager& service = CLXOfflineTaskManager::singleton();
    // The delivery delegate and the waiting flag are set before the request goes out, so
    // taskDeliverySuccess knows the settings panel should give way to the completion panel.
    service.setMainPageDelegate(m_delivery);
    m_awaitingDelivery = true;
    const QVariantList request = SyncTaskRecord::local(s, endpoints(sourceID, targetID), name, m_isSelectiCoud);
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("creat local task start"));
    // An exception from the service is only logged; the "end" log line is written either way.
    try {
        service.createLocalTask(request);
    } catch (const std::exception& e) {
        CLXLogManager::singleton().writeInfoLog(QStringLiteral("creat local task error:%1").arg(QString::fromUtf8(e.what())));
    }
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("creat local task end"));
}

// Modify uses neither the busy state nor a delivery answer. The settings panel is unloaded as soon
// as the change is handed to the service. A once-run without a valid date stops here with a
// warning and leaves the panel open.
void CLXSyncAlertViewController::submitModify()
{
    const SyncSettingsSnapshot s = snapshot();
    const auto schedule = SyncTaskRecord::schedule(s, now(), zone());
    if (!schedule) {
        warn(LocalizedText(QStringLiteral("SyncFileTaskControl_NoDate")));
        return;
    }
    const QString name = SyncTaskRecord::taskName(s.nameText, now(), zone());
    sendAnalytics(s, *schedule);
    // A missing "taskID" key yields an empty string.
    const QString taskID = m_editDic.value(QStringLiteral("taskID")).toString();
    CLXOfflineTaskManager::singleton().modifyOfflineTask({SyncTaskRecord::modify(s, *schedule, taskID, name)});
    unloadAlertView(m_syncSettingAlertView);
}

void CLXSyncAlertViewController::submitCreate()
{
    auto* ok = m_ui->syncSettingAlertOkBtn;
    // While the button is busy, further presses are ignored until a delivery answer ends the busy
    // state.
    if (ok->isLogining())
        return;
    // Everything is checked before the button turns busy.
    const QString sourceID = sourceDriveID();
    if (sourceID.isEmpty())
        return;
    const SyncSettingsSnapshot s = snapshot();
    const auto schedule = SyncTaskRecord::schedule(s, now(), zone());
    if (!schedule) {
        warn(LocalizedText(QStringLiteral("SyncFileTaskControl_NoDate")));
        return;
    }
    // The button turns busy only after the source and the schedule have passed, so a failed check
    // leaves it pressable.
    ok->loadAnimation();
    ok->setIsLogining(true);
    ok->update();
    const QString targetID = targetDriveID();
    const QString name = SyncTaskRecord::taskName(s.nameText, now(), zone());
    // Analytics go out before the request, so a task whose delivery later fails is still counted.
    sendAnalytics(s, *schedule);
    CLXOfflineTaskManager& service = CLXOfflineTaskManager::singleton();
    service.setMainPageDelegate(m_delivery);
    m_awaitingDelivery = true;
    service.createOfflineTask({SyncTaskRecord::serverCreate(s, *schedule, endpoints(sourceID, targetID), name)});
}

// Sets the language dimension, then sends an event only for the "fast" and "default" channels. For
// example, card 1 gives "fast" and action 40 with the Success label kind; the local channel sends
// no event.
void CLXSyncAlertViewController::sendAnalytics(const SyncSettingsSnapshot& s, const SyncSchedule& schedule)
{
    UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
    const QString label = SyncTaskRecord::analyticsLabel(s, schedule);
    const QString channel = SyncTaskRecord::channelWord(s.channelCard);
    if (channel == QLatin1String("fast"))
        UsageTracker::event(TrackerEventCategory::OfflineSync, TrackerEventAction(40), TrackerLabelKind::Success, label,
                            0, UsageTracker::getCustomDictionary());
    else if (channel == QLatin1String("default"))
        UsageTracker::event(TrackerEventCategory::OfflineSync, TrackerEventAction(41), TrackerLabelKind::Text, label,
                            0, UsageTracker::getCustomDictionary());
}

// ---------------------------------------------------------------- answers

void CLXSyncAlertViewController::taskDeliverySuccess(const QString& channel)
{
    // The flag is read before being cleared: after a Cancel, or for a modify request, no panel
    // slides, but the transfer tip is still shown with the number of selected rows.
    const bool shown = m_awaitingDelivery;
    m_awaitingDelivery = false;
    if (!m_isSelectiCoud) {
        endBusy();
        m_ui->syncSettingAlertOkBtn->setButtonTitle(LocalizedText(QStringLiteral("SyncFileTaskControl_Start")));
        m_ui->syncSettingAlertOkBtn->update();
    }
    // After Cancel no panel moves; the tip still tells of the task.
    if (shown)
        loadCompleteView(channel);
    if (auto* d = display())
        d->showSyncTransferTipViewWithCount(int(m_selectedAryM.size()), true);
}

// The settings panel stays where it is, with the button restored (except for iCloud), so the user
// can correct the settings and press OK again.
void CLXSyncAlertViewController::taskDeliveryFailed(const QString& message)
{
    m_awaitingDelivery = false;
    if (!m_isSelectiCoud) {
        endBusy();
        m_ui->syncSettingAlertOkBtn->setButtonTitle(LocalizedText(QStringLiteral("SyncFileTaskControl_Start")));
        m_ui->syncSettingAlertOkBtn->update();
    }
    warn(message);
}

void CLXSyncAlertViewController::loadCompleteView(const QString& channel)
{
    // iCloud requests, or a settings panel that is already hidden, go straight to the completion
    // panel with no slide.
    if (m_isSelectiCoud || !m_syncSettingAlertView->isVisible()) {
        showCreateSyncTaskComplete(channel);
        return;
    }
    // m_settingsLeaving blocks OK presses until the slide ends. The QPointer lets the callback do
    // nothing when the controller is destroyed mid-slide.
    QPointer<CLXSyncAlertViewController> self(this);
    m_settingsLeaving = true;
    CLXDialogSlide::slideOut(m_root, m_syncSettingAlertView, [self, channel] {
        if (!self)
            return;
        self->m_settingsLeaving = false;
        self->m_syncSettingAlertView->hide();
        // Re-posted once the slide has finished.
        postNotification(QStringLiteral("Disable_Enter_State"), false);
        self->showCreateSyncTaskComplete(channel);
    });
}

void CLXSyncAlertViewController::showCreateSyncTaskComplete(const QString& channel)
{
    if (!m_mainView)
        return;
    // The completion panel counts as open from here.
    m_open = true;
    setupAlertRect(m_taskCompleteView);
    CLXDialogSlide::slideIn(m_root, m_taskCompleteView, kOverhang);
    auto* close = m_ui->closeBtn;
    CLXDialogButtons::styleCancel(close, QString(), this);
    // "default" gives the waiting image, the Close title and the "Default" text keys. "local"
    // gives "Local". Any other channel is treated as "Fast", with the done image and the I-know
    // title.
    const bool waiting = channel == QLatin1String("default");
    const bool local = channel == QLatin1String("local");
    // The kind completes both text keys: "Local" reads "SyncFileTaskCreatedTtile_Local" and
    // "SyncFileTaskCreatedTtile_LocalTip".
    const QString kind = waiting ? QStringLiteral("Default") : local ? QStringLiteral("Local") : QStringLiteral("Fast");
    const QString closeTitle = LocalizedText(waiting ? QStringLiteral("Button_Close") : QStringLiteral("Button_IKnown"));
    const QColor h = SkinPalette(QStringLiteral("btnTitle_hightLight_Color"));
    close->setButtonTitle(closeTitle, SkinPalette(QStringLiteral("text_normalColor")), h, h, h, 14, false);
    LabelImage::set(
        m_ui->taskCompleteImageView,
        Bundle::imageNamed(waiting ? QStringLiteral("sync_task_waiting") : QStringLiteral("sync_task_done")));
    m_ui->taskCompleteTitleLabel->setText(LocalizedText(QStringLiteral("SyncFileTaskCreatedTtile_") + kind));
    m_ui->taskCompletePromptLabel->setText(LocalizedText(QStringLiteral("SyncFileTaskCreatedTtile_") + kind
                                                         + QStringLiteral("Tip")));
    m_ui->taskCompleteTitleLabel->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 14));
    setLabelColor(m_ui->taskCompleteTitleLabel, "text_normalColor");
    setLabelColor(m_ui->taskCompletePromptLabel, "text_explainColor");
    const int panelWidth = m_taskCompleteView->width();
    int width = close->width();
    // The button width is the title's text width plus 40, rounded up; the waiting panel uses a
    // fixed 80. For example, a 56.3-wide title gives 97.
    if (!waiting) {
        const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 14);
        width = int(std::ceil(StringHelper::calcuTextBounds(closeTitle, font).width() + 40));
    } else {
        width = 80;
    }
    // Centred horizontally: in a 400-wide panel, a 97-wide button sits at ceil(151.5) = 152.
    close->setGeometry(int(std::ceil((panelWidth - width) * 0.5)), close->y(), width, close->height());
}

void CLXSyncAlertViewController::doCloseView(QObject*)
{
    unloadAlertView(m_taskCompleteView);
}

bool CLXSyncAlertViewController::textView(CLXCanClickText*, const QString& link, int)
{
    // Links are told apart by their localized text. The add link closes step one and asks the
    // display, or else a page delegate, for the add-cloud view.
    if (link == LocalizedText(QStringLiteral("NoData_SyncTargetView_add"))) {
        postNotification(QStringLiteral("Disable_Enter_State"), false);
        unloadAlertView(m_syncAlertView);
        if (auto* d = display())
            d->goToAddCloudView();
        else if (auto* page = dynamic_cast<CLXPageDisplayDelegate*>(m_delegate.data()))
            page->goToAddCloudView();
    } else if (link == LocalizedText(QStringLiteral("SyncFilesControl_Help"))) {
        // The help address key follows the checked mode tag: 502 is cumulative, 503 is backup, and
        // any other tag is one-way. openHelpAddress opens nothing unless the localized address is
        // https with a host.
        QString key = QStringLiteral("sync_oneway_url");
        switch (checkedTag(m_ui->syncModePopBtn)) {
        case 502: key = QStringLiteral("sync_oneway_cumulative_url"); break;
        case 503: key = QStringLiteral("sync_backupsync_url"); break;
        default: break;
        }
        openHelpAddress(LocalizedText(key));
    }
    // Every link counts as handled, including text that matches neither case.
    return true;
}
