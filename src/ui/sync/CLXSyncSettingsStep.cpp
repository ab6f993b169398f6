// The settings step of the sync task editor: its controls, their first state for a
// new or an edited task, and what they do when the user works them.
#include "ui/sync/CLXSyncAlertViewController.h"

#include "ui_CLXSyncAlertViewController.h"

#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXBorderView.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXCustomPopBtn.h"
#include "ui/controls/CLXCustomView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLoginButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/LabelImage.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/sync/CLXSyncItemView.h"
#include "ui/sync/SyncEditorSupport.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

#include <cmath>
#include <vector>

using namespace SyncEditorSupport;

namespace {

// The body font for explanations, card subtitles and check titles; widths are measured with the
// same font, so measured sizes match what is drawn.
QFont bodyFont() { return DesignFonts::font(QStringLiteral("Helvetica Neue"), 12); }
QFont captionFont() { return DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 13); }

// Width of the text's bounds in the given font; the layout code uses it to put labels side by side
// and to choose between the one-line and two-line panel heights.
qreal textWidth(const QString& text, const QFont& font)
{
    return StringHelper::calcuTextBounds(text, font).width();
}

// Maps a mode menu tag to its explanation key. Only 502 and 503 have keys of their own; 501, 0
// (nothing selected) and any other tag give the Mode1 text.
QString modeTipsKey(int tag)
{
    switch (tag) {
    case 502: return QStringLiteral("SyncFileTaskControl_Mode2_Tips");
    case 503: return QStringLiteral("SyncFileTaskControl_Mode3_Tips");
    default: return QStringLiteral("SyncFileTaskControl_Mode1_Tips");
    }
}

// Menu items carry their tag as item data (501 + position, set in buildPopUps), so the lookup
// finds the row holding that tag; QComboBox::findData gives -1 when no item has it.
int indexOfTag(const CLXCustomPopBtn* button, int tag)
{
    return button->findData(tag);
}

// Selects the item with the tag and then calls selectionChanged, the same call the activated
// handlers make after a user pick. An unknown tag sets index -1, which checkedTag reads as 0.
void chooseTag(CLXCustomPopBtn* button, int tag)
{
    button->setCurrentIndex(indexOfTag(button, tag));
    button->selectionChanged();
}

// Settings panel heights: Immediately / Set time, one-line explanation or not.
int panelHeight(bool setTime, bool little)
{
    // For example, Set time with a two-line explanation gives 570 and Immediately with a one-line
    // one gives 504. The time row adds 46 px and the short explanation saves 20 px.
    return setTime ? (little ? 550 : 570) : (little ? 504 : 524);
}

} // namespace

// Connects each control to its handler once. The radios and cards get tags that changeSyncTime and
// changeSyncPath read back from their sender. The call ends by filling the three menus.
void CLXSyncAlertViewController::setUpSettingsStep()
{
    // Tag 1 is Immediately and tag 2 is Set time; changeSyncTime acts only on these two values.
    const std::pair<CLXCircularSeletedBtn*, int> radios[] = {{m_ui->imediateLyButton, 1},
                                                             {m_ui->settingTimeButton, 2}};
    for (const auto& [radio, tag] : radios) {
        radio->setTag(tag);
        radio->setTarget(this);
        radio->setAction("changeSyncTime");
    }
    // Card tags follow the icon order in fillCards (1 fast, 2 online, 3 offline) and the channel
    // mapping in restoreEdit ("fast" 1, "local" 3, anything else 2).
    for (int tag = 1; tag <= 3; ++tag) {
        CLXSyncItemView* card = syncItemView(tag);
        card->setViewTag(tag);
        card->setTarget(this);
        card->setAction("changeSyncPath");
    }
    m_ui->syncSettingAlertOkBtn->setAction("syncSettingAlertOkBtnClick");
    m_ui->syncSettingAlertCancelBtn->setAction("syncSettingAlertCancelBtnClick");
    m_ui->closeBtn->setAction("doCloseView");
    m_ui->syncSettingAlertTextView->setDelegate(this);
    // QComboBox::activated fires only when the user picks an item, so the chooseTag calls in this
    // file never run these handlers again.
    connect(m_ui->syncModePopBtn, &QComboBox::activated, this, [this] { changeSyncMode(m_ui->syncModePopBtn); });
    connect(m_ui->syncSettingPopBtn, &QComboBox::activated, this,
            [this] { changeSyncCycle(m_ui->syncSettingPopBtn); });
    connect(m_ui->syncWeekPopBtn, &QComboBox::activated, this, [this] { changeSyncWeek(m_ui->syncWeekPopBtn); });
    connect(m_ui->calendarButton, &QPushButton::clicked, this, [this] { pickerCalendarClick(); });
    // All four fields report to this controller as their time delegate and take at most four
    // characters. The hour field and the day field get their own flags.
    m_ui->hourNumber->setIsHour(true);
    m_ui->dateNumber->setIsDatePicker(true);
    for (auto* field : {m_ui->hourNumber, m_ui->minutesNumber, m_ui->secondsNumber, m_ui->dateNumber}) {
        field->setTimeDelegate(this);
        field->setMaxLength(4);
    }
    m_ui->timeColon1->setText(QStringLiteral(":"));
    m_ui->timeColon2->setText(QStringLiteral(":"));
    // A date field with one arrow: the blue calendar button beside it opens the
    // calendar, so the field draws none of its own.
    m_ui->syncTimePicker1->setCalendarPopup(false);
    // No spin arrows, and a fixed year-month-day display format for the once date.
    m_ui->syncTimePicker1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_ui->syncTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_ui->calendarButton->setFlat(true);
    m_ui->calendarButton->setIcon(QIcon(QPixmap::fromImage(Bundle::imageNamed(QStringLiteral("search_arrow3")))));
    // pickerStore is where putInBox parks the picker controls that are not shown in a time box;
    // keeping it hidden keeps them out of sight.
    m_ui->pickerStore->hide();
    // The task name field is drawn with no frame and no macOS focus ring.
    m_ui->syncTaskName->setFrame(false);
    m_ui->syncTaskName->setAttribute(Qt::WA_MacShowFocusRect, false);
    buildPopUps();
}

// Gives the mode, cycle and weekday menus the same look and fills them in key order. The cycle
// menu gets 501 custom (once), 502 day, 503 week and 504 month, and the weekday menu gets 501 for
// Week0 up to 507 for Week6.
void CLXSyncAlertViewController::buildPopUps()
{
    struct Menu {
        CLXCustomPopBtn* button;
        QStringList keys;
    };
    const Menu menus[] = {
        {m_ui->syncModePopBtn,
         {"SyncFileTaskControl_Mode1_Title", "SyncFileTaskControl_Mode2_Title", "SyncFileTaskControl_Mode3_Title"}},
        {m_ui->syncSettingPopBtn,
         {"SyncFileTaskControl_TimeCustom", "SyncFileTaskControl_TimeDay", "SyncFileTaskControl_TimeWeek",
          "SyncFileTaskControl_TimeMouth"}},
        {m_ui->syncWeekPopBtn,
         {"SyncFileTaskControl_Week0", "SyncFileTaskControl_Week1", "SyncFileTaskControl_Week2",
          "SyncFileTaskControl_Week3", "SyncFileTaskControl_Week4", "SyncFileTaskControl_Week5",
          "SyncFileTaskControl_Week6"}},
    };
    for (const Menu& menu : menus) {
        CLXCustomPopBtn* b = menu.button;
        b->setHasMinWidth(true);
        b->setMinWidth(140);
        b->setBtnHeight(24);
        b->setTitleSpaceWidth(8);
        b->setArrowSpace(10);
        b->setTitleColor(SkinPalette(QStringLiteral("text_normalColor")));
        b->setFontSize(12);
        b->setArrowImage(Bundle::imageNamed(QStringLiteral("search_arrow3")));
        // Clearing first means a second call replaces the items instead of adding them again.
        b->clear();
        for (int i = 0; i < menu.keys.size(); ++i)
            b->addItem(LocalizedText(menu.keys[i]), 501 + i);
        // Each menu starts on its first item, tag 501.
        chooseTag(b, 501);
        b->setHasBorder(true);
        b->update();
    }
}

// Gives 0 when nothing is selected (index -1, which restoreEdit sets for an unknown type or
// frequency). Otherwise it gives the item's tag. A tag of 0 makes changeSyncCycle return early and
// gives the Mode1 tips in modeTipsKey.
int CLXSyncAlertViewController::checkedTag(CLXCustomPopBtn* button) const
{
    return button->currentIndex() < 0 ? 0 : button->currentData().toInt();
}

void CLXSyncAlertViewController::showEditTask(QWidget* host, const SyncTaskEditInfo& info)
{
    // The edit info goes to the shared entry as its map; a non-empty map puts the step into edit
    // mode.
    showSyncModeAlertViewWithSuperView(host, info);
}

// Entry for both new and edited tasks, with an empty map meaning a new task. It does nothing
// without a host or a root. It first resets every control to its defaults, then restoreEdit lays
// the stored task over them, and the notice check is set last.
void CLXSyncAlertViewController::showSyncModeAlertViewWithSuperView(QWidget* host, const QVariantMap& dic)
{
    if (!host || !m_root)
        return;
    // Enter is turned off while the step is shown; cancelling posts false again.
    postNotification(QStringLiteral("Disable_Enter_State"), true);
    // Stops a spinning OK button left over from an earlier showing.
    endBusy();
    m_settingsLeaving = false;
    const bool edit = !dic.isEmpty();
    m_isEditSync = edit;
    // Editing opens the settings directly: step 1 and the completion view are hidden. The map is
    // kept in m_editDic, and cancel later reads taskID from it.
    if (edit) {
        m_open = true;
        m_listings.clear();
        m_editDic = dic;
        m_delegate = nullptr;
        m_isSelectiCoud = false;
        attachTo(host);
        m_syncAlertView->hide();
        m_taskCompleteView->hide();
    }
    // Card 3 is enabled only for a new task; cards 1 and 2 are always enabled.
    syncItemView(3)->setIsEnabled(!edit);
    syncItemView(1)->setIsEnabled(true);
    syncItemView(2)->setIsEnabled(true);

    // The panel's height follows the explanation's width.
    QString explanation = LocalizedText(modeTipsKey(501));
    // sync_Type "1" gives Mode2 and "2" gives Mode3, and anything else keeps Mode1. This is the
    // same mapping restoreEdit uses for the mode menu.
    if (edit) {
        const QString type = dic.value(QStringLiteral("sync_Type")).toString();
        if (type == QLatin1String("1"))
            explanation = LocalizedText(modeTipsKey(502));
        else if (type == QLatin1String("2"))
            explanation = LocalizedText(modeTipsKey(503));
    }
    // A text narrower than 550 px counts as one line. For example, 480 px gives the little view,
    // so the panel is 504 or 550 high instead of 524 or 570.
    m_isLittleView = textWidth(explanation, bodyFont()) < 550;
    // Only whether the isCustom key is present matters; its value is not read.
    const bool setTime = edit && dic.contains(QStringLiteral("isCustom"));
    // The height is set before loadAlertView, so the panel is shown at its final size.
    m_syncSettingAlertView->resize(m_syncSettingAlertView->width(), panelHeight(setTime, m_isLittleView));
    loadAlertView(host, m_syncSettingAlertView);

    // Name, capacity, cards, mode, schedule, buttons, help.
    const QDateTime local = now().toTimeZone(zone());
    // Default name from the current time in the zone; restoreEdit replaces it with the stored name
    // when editing.
    m_ui->syncTaskName->setText(SyncTaskRecord::defaultName(now(), zone()));
    setLabelColor(m_ui->syncContentTitle, "text_explainColor");
    // Edit uses the stored target drive and a new task uses the chosen target item; with neither,
    // an empty id is passed.
    fillCapacity(edit ? dic.value(QStringLiteral("targetDriveID")).toString()
                      : (m_targetItem ? m_targetItem->driveID() : QString()));
    // Card 2 is the default choice; changeCheckBoxAndTitleState then draws the marks to match it.
    for (int tag = 1; tag <= 3; ++tag)
        syncItemView(tag)->setIsSelected(tag == 2);
    fillCards();
    changeCheckBoxAndTitleState();

    m_ui->syncModeLabel->setFont(captionFont());
    m_ui->syncModeLabel->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_SyncModeTitle")));
    setLabelColor(m_ui->syncModeLabel, "text_normalColor");
    const qreal modeLabelWidth = textWidth(m_ui->syncModeLabel->text(), captionFont());
    // The label gets its text width plus 10, rounded up. The mode menu sits 15 px after the text
    // and 2 px higher than the label.
    m_ui->syncModeLabel->resize(int(std::ceil(modeLabelWidth + 10)), m_ui->syncModeLabel->height());
    // All three menus go back to their first item, dropping choices from an earlier showing.
    for (auto* b : {m_ui->syncModePopBtn, m_ui->syncSettingPopBtn, m_ui->syncWeekPopBtn})
        chooseTag(b, 501);
    m_ui->syncModePopBtn->move(int(m_ui->syncModeLabel->x() + std::ceil(modeLabelWidth) + 15),
                               m_ui->syncModeLabel->y() - 2);
    // Unlocks the cycle menu; lockCycleToOnce sets this flag again when the mode needs it.
    m_ui->syncSettingPopBtn->setIsOnewaySync(false);
    m_ui->syncModeDescription->setText(explanation);
    setLabelColor(m_ui->syncModeDescription, "text_explainColor");

    // Schedule row: "Run" caption, Immediately, and Set time (for "fast" only).
    m_ui->syncDateLabel->setFont(captionFont());
    m_ui->syncDateLabel->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_SyncExcuteTime")));
    const qreal dateW = textWidth(m_ui->syncDateLabel->text(), captionFont());
    // The row is chained left to right: Immediately's radio goes 15 px after the caption, its text
    // 19 px after the radio, and Set time 30 px after that text. For example, caption x 20 and
    // width 60.3 put the radio at ceil(95.3) = 96 and its text at 115.
    m_ui->syncDateLabel->resize(int(dateW + 2), m_ui->syncDateLabel->height());
    m_ui->imediateLyButton->move(int(std::ceil(m_ui->syncDateLabel->x() + dateW + 15)), m_ui->imediateLyButton->y());
    m_ui->immediatelyText->setFont(captionFont());
    m_ui->immediatelyText->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_Immediately")));
    const qreal immW = textWidth(m_ui->immediatelyText->text(), captionFont());
    m_ui->immediatelyText->setGeometry(m_ui->imediateLyButton->x() + 19, m_ui->syncDateLabel->y(), int(immW + 2),
                                       m_ui->immediatelyText->height());
    m_ui->settingTimeButton->move(int(std::ceil(m_ui->immediatelyText->x() + immW + 2 + 30)),
                                  m_ui->imediateLyButton->y());
    m_ui->settingTimeText->setFont(captionFont());
    m_ui->settingTimeText->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_SetTime")));
    m_ui->settingTimeText->setGeometry(m_ui->settingTimeButton->x() + 19, m_ui->syncDateLabel->y(),
                                       int(textWidth(m_ui->settingTimeText->text(), captionFont()) + 10),
                                       m_ui->settingTimeText->height());
    for (auto* l : {m_ui->syncDateLabel, m_ui->immediatelyText, m_ui->settingTimeText})
        setLabelColor(l, "text_normalColor");
    m_ui->imediateLyButton->setEnabled(true);
    m_ui->imediateLyButton->setIsSelected(true);
    m_ui->settingTimeButton->setIsSelected(false);
    m_ui->settingTimeButton->setEnabled(true);
    // Set time starts hidden; it is shown only when card 1 is chosen, in restoreEdit or
    // changeSyncPath.
    m_ui->settingTimeButton->hide();
    m_ui->settingTimeText->hide();

    // The three bordered boxes that hold the date, time and day pickers.
    for (auto* border : {m_ui->pickerBorderView1, m_ui->pickerBorderView2, m_ui->pickerBorderView3}) {
        border->setHasCorner(true);
        border->setBorderColor(SkinPalette(QStringLiteral("cancelBtn_normal_borderColor")));
    }
    const QDate today = local.date();
    // The field shows a date from the start: today, the first that can be chosen.
    m_ui->syncTimePicker1->setMinimumDate(today);
    // today is the field's minimum, so the once date and the first choosable day start out equal.
    setOnceDate(today);
    // The fields start at the current local time; for example, "09:05:30" splits into "09", "05"
    // and "30". The day field gets the zero-padded day of the month.
    const QStringList hms = local.toString(QStringLiteral("HH:mm:ss")).split(QLatin1Char(':'));
    m_ui->hourNumber->setText(hms.value(0));
    m_ui->minutesNumber->setText(hms.value(1));
    m_ui->secondsNumber->setText(hms.value(2));
    m_ui->dateNumber->setText(local.toString(QStringLiteral("dd")));
    // With the cycle on 501 (once), the date box goes into the first time box and the time box
    // into the second.
    changeSyncCycle(nullptr);

    // Labels for a new task; restoreEdit relabels both buttons for an edit.
    CLXDialogButtons::styleOk(m_ui->syncSettingAlertOkBtn, LocalizedText(QStringLiteral("SyncFileTaskControl_Start")),
                              this);
    CLXDialogButtons::styleCancel(m_ui->syncSettingAlertCancelBtn,
                                  LocalizedText(QStringLiteral("Login_AuthCode_BackBtn")), this);
    setHelpLink(m_ui->syncSettingAlertTextView);
    // The cycle row stays hidden until Set time is chosen; placeBottomRows(true) shows it.
    m_ui->bottomPopbtnView->hide();

    // An edit ends in changeSyncTime on Set time, whose animation places the rows when it
    // finishes. A new task places them at once for Immediately.
    if (edit)
        restoreEdit(dic);
    else
        placeBottomRows(false);

    // The notice goes to confirmed addresses only.
    const auto session = CLXCloudManager::singleton().driveManager();
    // True only when the session, its login entity and the active flag are all present. Otherwise
    // the check goes to state 0, so snapshot reports no notice, and the check and its title are
    // hidden.
    const bool active = session && session->loginEntity() && session->loginEntity()->active();
    m_ui->checkBtnTitle->setText(LocalizedText(QStringLiteral("SyncAlertView_sendEmail")));
    setLabelColor(m_ui->checkBtnTitle, "text_normalColor");
    if (!active)
        m_ui->bottomCheckBtn->setState(0);
    m_ui->bottomCheckBtn->setEnabled(active);
    m_ui->bottomCheckBtn->setVisible(active);
    m_ui->checkBtnTitle->setVisible(active);
    // The button frames are set last, after every row has its final position.
    setButtonFrameWithOkButton(m_ui->syncSettingAlertOkBtn, m_ui->syncSettingAlertCancelBtn, m_syncSettingAlertView);
}

// Reads the usage of the first linked drive whose id matches. With no match both values stay 0 and
// the text is "--/--".
void CLXSyncAlertViewController::fillCapacity(const QString& targetDriveID)
{
    qint64 used = 0;
    qint64 total = 0;
    for (const auto& d : linkedDrives()) {
        if (d->driveID() == targetDriveID) {
            used = d->usedCapacity();
            total = d->totalCapacity();
            break;
        }
    }
    const QString u = StringHelper::getFileSizeString(used, 2);
    const QString t = StringHelper::getFileSizeString(total, 2);
    QString capacity;
    // A zero side shows as "--": used 0 with a known total gives "--/" and the total, and a known
    // used with total 0 gives the used size and "/--".
    if (used == 0 && total == 0)
        capacity = QStringLiteral("--/--");
    else if (total == 0)
        capacity = u + QStringLiteral("/--");
    else if (used == 0)
        capacity = QStringLiteral("--/") + t;
    else
        capacity = u + QLatin1Char('/') + t;
    // The localized text holds a %@ placeholder, which is replaced by the capacity string.
    m_ui->syncContentTitle->setText(
        LocalizedText(QStringLiteral("SyncFileTaskControl_CloudCapacaty")).replace(QStringLiteral("%@"), capacity));
}

// Finds each card's image, title and subtitle under m_root by object name, using suffixes 1 to 3,
// and fills them on every showing.
void CLXSyncAlertViewController::fillCards()
{
    m_ui->syncContentView->setIsSyncView(true);
    m_ui->syncContentView->update();
    // Indexed by tag - 1: tag 1 uses sync_fast and tag 3 uses sync_offline.
    const char* icons[] = {"sync_fast", "sync_online", "sync_offline"};
    for (int tag = 1; tag <= 3; ++tag) {
        auto* image = m_root->findChild<QLabel*>(QStringLiteral("syncItemImage%1").arg(tag));
        auto* title = m_root->findChild<QLabel*>(QStringLiteral("syncItemTitle%1").arg(tag));
        auto* sub = m_root->findChild<QLabel*>(QStringLiteral("syncItemSubTitle%1").arg(tag));
        LabelImage::set(image, Bundle::imageNamed(QLatin1String(icons[tag - 1])));
        title->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_PaseModeTitle%1").arg(tag)));
        title->setFont(captionFont());
        setLabelColor(title, "text_normalColor");
        sub->setText(LocalizedText(QStringLiteral("SyncFileTaskControl_PaseModeTip%1").arg(tag)));
        sub->setFont(bodyFont());
        setLabelColor(sub, "text_normalColor");
        // The subtitle is wrapped centred at 170 px. A height under 42 after flooring puts it at y
        // 22, and anything taller at 32; for example, 41.7 floors to 41 and gives 22.
        const QSizeF wrapped = StringHelper::calcuTextBounds(sub->text(), bodyFont(), 170,
                                                             LineBreakMode::ByWordWrapping, Qt::AlignHCenter);
        const qreal y = std::floor(wrapped.height()) < 42 ? 22 : 32;
        DesignGeometry::setDesignFrame(sub, QRectF(0, y, sub->width(), sub->height()));
        title->show();
        sub->show();
    }
}

// Marks the first selected card. When no card is selected it selects card 2, so one card is always
// marked.
void CLXSyncAlertViewController::changeCheckBoxAndTitleState()
{
    int selected = 0;
    for (int tag = 1; tag <= 3 && !selected; ++tag) {
        if (syncItemView(tag)->isSelected())
            selected = tag;
    }
    if (!selected) {
        syncItemView(2)->setIsSelected(true);
        selected = 2;
    }
    for (int tag = 1; tag <= 3; ++tag) {
        const bool on = tag == selected;
        auto* image = m_root->findChild<QLabel*>(QStringLiteral("itemCheckBox%1").arg(tag));
        QLabel* title = checkBoxTitle(tag);
        // The chosen card uses the image numbered tag + 1 (card 1 uses sync_selete2), and the
        // others use sync_selete1.
        LabelImage::set(
            image,
            Bundle::imageNamed(on ? QStringLiteral("sync_selete%1").arg(tag + 1) : QStringLiteral("sync_selete1")));
        title->setText(LocalizedText(on ? QStringLiteral("Button_Select") : QStringLiteral("CheckBox_Unchekced")));
        title->setFont(bodyFont());
        // The chosen title takes its card's border colour, syncItem_border_color plus the tag; the
        // others use the explain colour.
        setLabelColor(title, on ? QStringLiteral("syncItem_border_color%1").arg(tag).toLatin1().constData()
                                : "text_explainColor");
        const qreal w = textWidth(title->text(), bodyFont());
        // Centred in the card, the mark just before it.
        title->setGeometry(int(std::ceil((160 - w) * 0.5)) + 8, title->y(), int(std::ceil(w + 10)), title->height());
        image->move(title->x() - 18, image->y());
        title->show();
    }
}

// Places rows by their distance from the panel bottom: y = height - designY - row height. For
// example, with a panel of 524, a designY of 10 and a 30 px row, y is 484.
void CLXSyncAlertViewController::placeBottomRows(bool setTime)
{
    const int h = m_syncSettingAlertView->height();
    auto place = [h](QWidget* w, int x, int designY) { w->move(x, h - designY - w->height()); };
    // With a schedule, the set-time row moves up from 42 to 82 to make room for the cycle row at
    // 52.
    place(m_ui->bottomSetTimeView, m_ui->bottomSetTimeView->x(), setTime ? 82 : 42);
    place(m_ui->bottmCheckView, 0, 10);
    // This only shows the cycle row; the callers that go back to Immediately hide bottomPopbtnView
    // themselves.
    if (setTime) {
        place(m_ui->bottomPopbtnView, 0, 52);
        m_ui->syncSettingPopBtn->show();
        m_ui->settingTimeBox1->show();
        m_ui->settingTimeBox2->show();
        m_ui->bottomPopbtnView->show();
    }
    // OK and Cancel keep their x and sit 12 px from the bottom.
    for (QWidget* b : {static_cast<QWidget*>(m_ui->syncSettingAlertOkBtn),
                       static_cast<QWidget*>(m_ui->syncSettingAlertCancelBtn)})
        place(b, b->x(), 12);
    setButtonFrameWithOkButton(m_ui->syncSettingAlertOkBtn, m_ui->syncSettingAlertCancelBtn, m_syncSettingAlertView);
}

// Animates the panel to the height for the chosen schedule and explanation width, with its top
// kept at -kOverhang.
void CLXSyncAlertViewController::resizeSettings(bool setTime, bool fromSyncTime)
{
    QWidget* panel = m_syncSettingAlertView;
    const QRect to(panel->x(), -kOverhang, panel->width(), panelHeight(setTime, m_isLittleView));
    // While the panel grows or shrinks at its bottom, the bottom rows go with that edge.
    std::vector<std::pair<QPointer<QWidget>, int>> fromBottom;
    // Records each bottom row's distance from the panel bottom before the animation. For example,
    // panel 524 and row y 470 give 54, so at height 570 the row moves to 516.
    for (QWidget* row : {static_cast<QWidget*>(m_ui->bottomSetTimeView), static_cast<QWidget*>(m_ui->bottmCheckView),
                         static_cast<QWidget*>(m_ui->bottomPopbtnView),
                         static_cast<QWidget*>(m_ui->syncSettingAlertOkBtn),
                         static_cast<QWidget*>(m_ui->syncSettingAlertCancelBtn)})
        fromBottom.emplace_back(row, panel->height() - row->y());
    // The controller or the panel may be gone before the animation ends; both callbacks check
    // their guard first.
    QPointer<CLXSyncAlertViewController> self(this);
    QPointer<QWidget> guard(panel);
    CLXDialogSlide::animateFrame(
        panel, to,
        [self, setTime, fromSyncTime] {
            if (!self)
                return;
            if (fromSyncTime)
                self->m_ui->syncSettingAlertOkBtn->setButtonTitle(LocalizedText(
                    self->m_isEditSync ? QStringLiteral("Button_CompleteBtn")
                                       : QStringLiteral("SyncFileTaskControl_Start")));
            self->placeBottomRows(setTime);
            self->m_ui->syncSettingAlertOkBtn->update();
        },
        [guard, fromBottom] {
            if (!guard)
                return;
            for (const auto& [row, distance] : fromBottom) {
                if (row)
                    row->move(row->x(), guard->height() - distance);
            }
        });
}

// Lays the stored task over the defaults set by the caller, in this order: buttons, name, card,
// mode, schedule, cycle, date and time.
void CLXSyncAlertViewController::restoreEdit(const QVariantMap& dic)
{
    CLXDialogButtons::styleOk(m_ui->syncSettingAlertOkBtn, LocalizedText(QStringLiteral("Button_CompleteBtn")), this);
    CLXDialogButtons::styleCancel(m_ui->syncSettingAlertCancelBtn, LocalizedText(QStringLiteral("Button_Cancel")),
                                  this);
    m_ui->syncTaskName->setText(dic.value(QStringLiteral("name")).toString());
    m_ui->settingTimeButton->hide();
    m_ui->settingTimeText->hide();
    const QString channel = dic.value(QStringLiteral("channel")).toString();
    // "local" gives card 3 and "fast" gives card 1; any other or missing channel gives card 2.
    const int card = channel == QLatin1String("local") ? 3 : channel == QLatin1String("fast") ? 1 : 2;
    for (int tag = 1; tag <= 3; ++tag)
        syncItemView(tag)->setIsSelected(tag == card);
    if (card == 1) {
        m_ui->settingTimeButton->show();
        m_ui->settingTimeText->show();
    }
    changeCheckBoxAndTitleState();
    const QString type = dic.value(QStringLiteral("sync_Type")).toString();
    // sync_Type "0", "1" and "2" give 501 to 503. Any other value gives 0, which leaves the menu
    // empty and keeps the explanation set by the caller.
    const int modeTag = type == QLatin1String("0") ? 501 : type == QLatin1String("1") ? 502
                        : type == QLatin1String("2") ? 503 : 0;
    if (modeTag) {
        chooseTag(m_ui->syncModePopBtn, modeTag);
        m_ui->syncModeDescription->setText(LocalizedText(modeTipsKey(modeTag)));
    } else {
        m_ui->syncModePopBtn->setCurrentIndex(-1);
    }
    // A change carries no "run now": the server would keep the task's schedule (the
    // change of a task to run at once names no time). Editing keeps a schedule; Now is
    // not offered.
    m_ui->imediateLyButton->setEnabled(false);
    setLabelColor(m_ui->immediatelyText, "text_disableColor");
    // Selects Set time and animates the panel to its schedule height; the finished animation shows
    // the cycle row.
    changeSyncTime(m_ui->settingTimeButton);
    const QString frequency = dic.value(QStringLiteral("frequency")).toString();
    const QStringList words{QStringLiteral("once"), QStringLiteral("day"), QStringLiteral("week"),
                            QStringLiteral("month")};
    // "once", "day", "week" and "month" map to 501 to 504. An unknown word gives -1, the menu
    // empties, and changeSyncCycle then returns without rearranging the boxes.
    const int cycle = int(words.indexOf(frequency));
    if (cycle >= 0)
        chooseTag(m_ui->syncSettingPopBtn, 501 + cycle);
    else
        m_ui->syncSettingPopBtn->setCurrentIndex(-1);
    changeSyncCycle(nullptr);
    // execute_time holds a date and a time separated by one space.
    const QStringList parts = dic.value(QStringLiteral("execute_time")).toString().split(QLatin1Char(' '));
    // An unreadable date leaves the once date, weekday and day as they were set for today.
    const QDate date = SyncTaskRecord::readDate(parts.value(0));
    if (date.isValid()) {
        // A past run date stays readable: the first choosable day moves back to it.
        if (date < m_ui->syncTimePicker1->minimumDate())
            m_ui->syncTimePicker1->setMinimumDate(date);
        setOnceDate(date);
        // Saving unchanged keeps the weekday and the day of the month of the task.
        chooseTag(m_ui->syncWeekPopBtn, 501 + date.dayOfWeek() % 7);
        // Zero-padded to two digits; day 5 becomes "05".
        m_ui->dateNumber->setText(QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')));
    }
    // Empty pieces are skipped, and any missing part keeps the current time that the caller filled
    // in.
    const QStringList hms = parts.value(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (hms.size() > 0)
        chooseHourNumberWithNumber(hms[0]);
    if (hms.size() > 1)
        chooseMinmutesNumberWithNumber(hms[1]);
    if (hms.size() > 2)
        chooseSecondsNumberWithNumber(hms[2]);
}

QDate CLXSyncAlertViewController::onceDate() const
{
    return m_ui->syncTimePicker1->date();
}

// An invalid date falls back to the field's minimum: today on a fresh showing, or an earlier
// restored date when editing.
void CLXSyncAlertViewController::setOnceDate(const QDate& date)
{
    QDateEdit* e = m_ui->syncTimePicker1;
    e->setDate(date.isValid() ? date : e->minimumDate());
}

// ---------------------------------------------------------------- control actions

void CLXSyncAlertViewController::lockCycleToOnce()
{
    // Marks the cycle menu as one-way, selects 501 (once) and rearranges the time boxes to match.
    m_ui->syncSettingPopBtn->setIsOnewaySync(true);
    chooseTag(m_ui->syncSettingPopBtn, 501);
    changeSyncCycle(nullptr);
}

// Card click. It first re-enables Set time and unlocks the cycle, and locks it again when the mode
// is 502. Set time is hidden unless card 1 is chosen. A sender with no tag changes no card but
// still runs these resets.
void CLXSyncAlertViewController::changeSyncPath(QObject* sender)
{
    auto* card = qobject_cast<CLXSyncItemView*>(sender);
    const int tag = card ? card->viewTag() : 0;
    m_ui->settingTimeButton->setEnabled(true);
    setLabelColor(m_ui->settingTimeText, "text_normalColor");
    m_ui->syncSettingPopBtn->setIsOnewaySync(false);
    // Here mode 502 locks the cycle for any card; changeSyncMode skips the lock when card 3 is
    // selected.
    if (checkedTag(m_ui->syncModePopBtn) == 502)
        lockCycleToOnce();
    m_ui->settingTimeButton->hide();
    m_ui->settingTimeText->hide();
    if (tag == 1) {
        m_ui->settingTimeButton->show();
        m_ui->settingTimeText->show();
        for (int t = 1; t <= 3; ++t)
            syncItemView(t)->setIsSelected(t == 1);
    } else if (tag == 2 || tag == 3) {
        for (int t = 1; t <= 3; ++t)
            syncItemView(t)->setIsSelected(t == tag);
        // Cards 2 and 3 grey out Set time. A new task is also sent back to Immediately, which
        // shrinks the panel through changeSyncTime.
        m_ui->settingTimeButton->setEnabled(false);
        setLabelColor(m_ui->settingTimeText, "text_disableColor");
        // An edited task keeps its schedule (Now is not offered when editing).
        if (!m_isEditSync) {
            m_ui->settingTimeButton->setIsSelected(false);
            m_ui->imediateLyButton->setIsSelected(true);
            changeSyncTime(m_ui->imediateLyButton);
        }
    }
    // Redraws the marks, and selects card 2 when no card is selected.
    changeCheckBoxAndTitleState();
}

// User pick in the mode menu: updates the explanation, locks the cycle for 502 (except with card
// 3), and resizes the panel to fit the new text.
void CLXSyncAlertViewController::changeSyncMode(QObject*)
{
    const int tag = checkedTag(m_ui->syncModePopBtn);
    m_ui->syncModePopBtn->selectionChanged();
    m_ui->syncSettingPopBtn->setIsOnewaySync(false);
    // With card 3 selected, Set time keeps its greyed state and the cycle is not locked.
    const bool local = syncItemView(3)->isSelected();
    if (!local) {
        m_ui->settingTimeButton->setEnabled(true);
        setLabelColor(m_ui->settingTimeText, "text_normalColor");
    }
    m_ui->syncModeDescription->setText(LocalizedText(modeTipsKey(tag)));
    if (tag == 502 && !local)
        lockCycleToOnce();
    // The little-view flag is recomputed from the new explanation before resizing, so the height
    // fits the text.
    m_isLittleView = textWidth(m_ui->syncModeDescription->text(), bodyFont()) < 550;
    // Resizes for the current schedule. When neither radio is selected, the panel keeps its
    // height.
    if (m_ui->imediateLyButton->isSelected()) {
        m_ui->bottomPopbtnView->hide();
        resizeSettings(false, false);
    } else if (m_ui->settingTimeButton->isSelected()) {
        resizeSettings(true, false);
    }
}

// Radio click: tag 1 shrinks the panel and hides the cycle row, and tag 2 grows it for a schedule.
// Any other sender is ignored. fromSyncTime is true, so OK is relabelled when the animation ends.
void CLXSyncAlertViewController::changeSyncTime(QObject* sender)
{
    auto* radio = qobject_cast<CLXCircularSeletedBtn*>(sender);
    const int tag = radio ? radio->tag() : 0;
    if (tag == 1) {
        m_ui->imediateLyButton->setIsSelected(true);
        m_ui->settingTimeButton->setIsSelected(false);
        m_ui->bottomPopbtnView->hide();
        resizeSettings(false, true);
    } else if (tag == 2) {
        m_ui->imediateLyButton->setIsSelected(false);
        m_ui->settingTimeButton->setIsSelected(true);
        resizeSettings(true, true);
    }
}

// Parks every direct child of the box, hidden, in pickerStore, then centres the content
// vertically. For example, a 30 px box and a 24 px content give y 3. Null content leaves the box
// empty.
void CLXSyncAlertViewController::putInBox(QWidget* box, QWidget* content)
{
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(m_ui->pickerStore);
    }
    if (!content)
        return;
    content->setParent(box);
    content->move(0, (box->height() - content->height()) / 2);
    content->show();
}

// Fills the two time boxes for the cycle. Once gets the date and time boxes, day gets the time box
// alone, week gets the weekday menu and time, and month gets the day box and time. These are the
// boxes the calendar, time and day pickers open over.
void CLXSyncAlertViewController::changeSyncCycle(QObject*)
{
    const int tag = checkedTag(m_ui->syncSettingPopBtn);
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    switch (tag) {
    case 501: first = m_ui->pickerBorderView1, second = m_ui->pickerBorderView2; break;
    case 502: first = m_ui->pickerBorderView2; break;
    case 503: first = m_ui->syncWeekPopBtn, second = m_ui->pickerBorderView2; break;
    case 504: first = m_ui->pickerBorderView3, second = m_ui->pickerBorderView2; break;
    // With nothing selected (tag 0), the boxes stay as they were.
    default: return;
    }
    putInBox(m_ui->settingTimeBox1, first);
    putInBox(m_ui->settingTimeBox2, second);
    m_ui->syncSettingPopBtn->selectionChanged();
}

void CLXSyncAlertViewController::changeSyncWeek(QObject*)
{
    m_ui->syncWeekPopBtn->selectionChanged();
}

// Moves the given date to the weekday chosen in the menu using weekdayDate. The input text comes
// back unchanged when the result is invalid or the same day. Otherwise the day is written without
// padding, so 7 gives "7" rather than "07".
QString CLXSyncAlertViewController::getNowDateAllWeekArrayWithNowDate(const QString& today) const
{
    const QDate date = SyncTaskRecord::readDate(today);
    const QDate chosen = SyncTaskRecord::weekdayDate(date, checkedTag(m_ui->syncWeekPopBtn));
    if (!chosen.isValid() || chosen == date)
        return today;
    return chosen.toString(QStringLiteral("yyyy-MM-")) + QString::number(chosen.day());
}

// ---------------------------------------------------------------- pickers

void CLXSyncAlertViewController::pickerCalendarClick(QObject*)
{
    // The field takes focus first. Only one popover is open at a time, so a second click while one
    // is showing does nothing.
    m_ui->syncTimePicker1->setFocus(Qt::MouseFocusReason);
    if (m_devPopover && m_devPopover->isVisible())
        return;
    // The date field's calendar, opening towards the field's top edge.
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("onceCalendar"));
    calendar->setMinimumDate(m_ui->syncTimePicker1->minimumDate());
    calendar->setSelectedDate(onceDate());
    calendar->setFirstDayOfWeek(QLocale::system().firstDayOfWeek());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->resize(calendar->sizeHint());
    // Both a click and an activation set the date and close the popover; it deletes itself on
    // close, and the calendar with it.
    auto choose = [this](QDate date) {
        setOnceDate(date);
        if (m_devPopover)
            m_devPopover->close();
    };
    connect(calendar, &QCalendarWidget::clicked, this, choose);
    connect(calendar, &QCalendarWidget::activated, this, choose);
    showPopover(calendar, m_ui->pickerBorderView1);
}

// Builds a frameless popup under m_root that is deleted when closed. The content sits at (1, 1)
// inside a 1 px border, so the popup is 2 px larger each way. It is centred over the anchor, 4 px
// above its top. m_devPopover is the popover the picker handlers check and close.
void CLXSyncAlertViewController::showPopover(QWidget* content, QWidget* anchor)
{
    auto* popup = new QWidget(m_root, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("devPopover"));
    content->setParent(popup);
    content->move(1, 1);
    popup->resize(content->width() + 2, content->height() + 2);
    popup->setAutoFillBackground(true);
    QPalette p = popup->palette();
    p.setColor(QPalette::Window, SkinPalette(QStringLiteral("mainView_bgColor")));
    popup->setPalette(p);
    popup->setStyleSheet(QStringLiteral("#devPopover { border: 1px solid %1; }")
                             .arg(SkinPalette(QStringLiteral("cancelBtn_normal_borderColor")).name()));
    // Above the anchor: the popup opens towards the field's top edge.
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    popup->move(top.x() + (anchor->width() - popup->width()) / 2, top.y() - popup->height() - 4);
    m_devPopover = popup;
    popup->show();
}

void CLXSyncAlertViewController::pickerDateClick(CLXTimeTextFeild*)
{
    if (m_devPopover && m_devPopover->isVisible())
        return;
    // The month picker starts at today's date in the task's zone.
    auto* picker = new CLXMonthPickerPopViewController(now().toTimeZone(zone()).date(),
                                                       QLocale::system().firstDayOfWeek());
    picker->setDelegate(this);
    showPopover(picker, m_ui->pickerBorderView3);
}

void CLXSyncAlertViewController::pickerTimeClick(CLXTimeTextFeild*)
{
    if (m_devPopover && m_devPopover->isVisible())
        return;
    // The time picker starts at the numbers now in the three time fields.
    auto* picker = new CLXTimePickerPopViewController(SyncTaskRecord::fieldNumber(m_ui->hourNumber->text()),
                                                      SyncTaskRecord::fieldNumber(m_ui->minutesNumber->text()),
                                                      SyncTaskRecord::fieldNumber(m_ui->secondsNumber->text()));
    picker->setDelegate(this);
    showPopover(picker, m_ui->pickerBorderView2);
}

// Sets the day of the month and closes the popover that is open.
void CLXSyncAlertViewController::chooseDateNumberWithNumber(const QString& number)
{
    m_ui->dateNumber->setText(number);
    if (m_devPopover)
        m_devPopover->close();
}

// Also used by restoreEdit to put back the stored hour.
void CLXSyncAlertViewController::chooseHourNumberWithNumber(const QString& number)
{
    m_ui->hourNumber->setText(number);
}

void CLXSyncAlertViewController::chooseMinmutesNumberWithNumber(const QString& number)
{
    m_ui->minutesNumber->setText(number);
}

void CLXSyncAlertViewController::chooseSecondsNumberWithNumber(const QString& number)
{
    m_ui->secondsNumber->setText(number);
}

// ---------------------------------------------------------------- back and cancel

void CLXSyncAlertViewController::endBusy()
{
    // The animation is stopped only when it is running; the flag is cleared either way.
    auto* ok = m_ui->syncSettingAlertOkBtn;
    if (ok->isLogining())
        ok->endAnimation();
    ok->setIsLogining(false);
}

// Resets the busy state, the OK label and Enter, and closes any popover. Editing sends
// cancel_sync_edit with the task id and removes the panel. A new task slides back to step 1.
void CLXSyncAlertViewController::syncSettingAlertCancelBtnClick(QObject*)
{
    endBusy();
    m_awaitingDelivery = false;
    m_ui->syncSettingAlertOkBtn->setButtonTitle(LocalizedText(
        m_isEditSync ? QStringLiteral("Button_CompleteBtn") : QStringLiteral("SyncFileTaskControl_Start")));
    m_ui->syncSettingAlertOkBtn->update();
    postNotification(QStringLiteral("Disable_Enter_State"), false);
    if (m_devPopover)
        m_devPopover->close();
    if (m_isEditSync) {
        postNotification(QStringLiteral("cancel_sync_edit"), m_editDic.value(QStringLiteral("taskID")));
        unloadAlertView(m_syncSettingAlertView);
        return;
    }
    QPointer<CLXSyncAlertViewController> self(this);
    CLXDialogSlide::slideOut(m_root, m_syncSettingAlertView, [self] {
        // Skips the switch when the controller is gone or the dialog was closed during the slide.
        if (!self || !self->m_open)
            return;
        self->m_syncSettingAlertView->hide();
        // Step 1 comes back as it was left.
        self->loadAlertView(self->m_mainView, self->m_syncAlertView);
    });
}

// Copies the controls into plain values. A missing menu choice gives tag 0, and the channel falls
// to 3 when neither card 1 nor card 2 is selected.
SyncSettingsSnapshot CLXSyncAlertViewController::snapshot() const
{
    SyncSettingsSnapshot s;
    s.nameText = m_ui->syncTaskName->text();
    s.modeTag = checkedTag(m_ui->syncModePopBtn);
    s.channelCard = syncItemView(1)->isSelected() ? 1 : syncItemView(2)->isSelected() ? 2 : 3;
    // True only when Immediately is selected and Set time is not.
    s.immediately = m_ui->imediateLyButton->isSelected() && !m_ui->settingTimeButton->isSelected();
    s.cycleTag = checkedTag(m_ui->syncSettingPopBtn);
    s.onceDate = onceDate();
    s.hour = m_ui->hourNumber->text();
    s.minute = m_ui->minutesNumber->text();
    s.second = m_ui->secondsNumber->text();
    s.dayText = m_ui->dateNumber->text();
    s.weekTag = checkedTag(m_ui->syncWeekPopBtn);
    s.notice = m_ui->bottomCheckBtn->state() == 1;
    return s;
}

// ---------------------------------------------------------------- parts

QLineEdit* CLXSyncAlertViewController::syncTaskName() const { return m_ui->syncTaskName; }
QLabel* CLXSyncAlertViewController::syncContentTitle() const { return m_ui->syncContentTitle; }
// Any tag other than 1 or 2, such as 0, gives card 3.
CLXSyncItemView* CLXSyncAlertViewController::syncItemView(int tag) const
{
    return tag == 1 ? m_ui->syncItemView1 : tag == 2 ? m_ui->syncItemView2 : m_ui->syncItemView3;
}
QLabel* CLXSyncAlertViewController::checkBoxTitle(int tag) const
{
    return tag == 1 ? m_ui->checkBoxTitle1 : tag == 2 ? m_ui->checkBoxTitle2 : m_ui->checkBoxTitle3;
}
CLXCustomPopBtn* CLXSyncAlertViewController::syncModePopBtn() const { return m_ui->syncModePopBtn; }
QLabel* CLXSyncAlertViewController::syncModeDescription() const { return m_ui->syncModeDescription; }
CLXCircularSeletedBtn* CLXSyncAlertViewController::imediateLyButton() const { return m_ui->imediateLyButton; }
CLXCircularSeletedBtn* CLXSyncAlertViewController::settingTimeButton() const { return m_ui->settingTimeButton; }
QLabel* CLXSyncAlertViewController::settingTimeText() const { return m_ui->settingTimeText; }
QWidget* CLXSyncAlertViewController::bottomPopbtnView() const { return m_ui->bottomPopbtnView; }
QWidget* CLXSyncAlertViewController::bottomSetTimeView() const { return m_ui->bottomSetTimeView; }
// 1 gives the first box, and any other value gives the second.
QWidget* CLXSyncAlertViewController::settingTimeBox(int which) const
{
    return which == 1 ? m_ui->settingTimeBox1 : m_ui->settingTimeBox2;
}
CLXCustomPopBtn* CLXSyncAlertViewController::syncSettingPopBtn() const { return m_ui->syncSettingPopBtn; }
CLXCustomPopBtn* CLXSyncAlertViewController::syncWeekPopBtn() const { return m_ui->syncWeekPopBtn; }
QDateEdit* CLXSyncAlertViewController::syncTimePicker1() const { return m_ui->syncTimePicker1; }
CLXTimeTextFeild* CLXSyncAlertViewController::hourNumber() const { return m_ui->hourNumber; }
CLXTimeTextFeild* CLXSyncAlertViewController::minutesNumber() const { return m_ui->minutesNumber; }
CLXTimeTextFeild* CLXSyncAlertViewController::secondsNumber() const { return m_ui->secondsNumber; }
CLXTimeTextFeild* CLXSyncAlertViewController::dateNumber() const { return m_ui->dateNumber; }
CLXCheckButton* CLXSyncAlertViewController::bottomCheckBtn() const { return m_ui->bottomCheckBtn; }
CLXLoginButton* CLXSyncAlertViewController::syncSettingAlertOkBtn() const { return m_ui->syncSettingAlertOkBtn; }
CLXGridientButton* CLXSyncAlertViewController::syncSettingAlertCancelBtn() const
{
    return m_ui->syncSettingAlertCancelBtn;
}
QLabel* CLXSyncAlertViewController::taskCompleteTitleLabel() const { return m_ui->taskCompleteTitleLabel; }
QLabel* CLXSyncAlertViewController::taskCompletePromptLabel() const { return m_ui->taskCompletePromptLabel; }
CLXGridientButton* CLXSyncAlertViewController::closeBtn() const { return m_ui->closeBtn; }
