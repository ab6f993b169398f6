#include "ui/sidebar/CLXMainNavigationView.h"

#include "core/LocalizedText.h"
#include "platform/Bundle.h"
#include "core/SkinPalette.h"
#include "core/TempHelper.h"
#include "core/UsageTracker.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/sidebar/CLXDrawOneImageBtn.h"
#include "ui/sidebar/CLXMenuButton.h"

#include <QPointer>
#include <QPropertyAnimation>

namespace {

const QString kChangeLanguage = QStringLiteral("change_all_language");
const QString kChooseCloudBtn = QStringLiteral("Choose_Cloud_Btn");

struct FixedButtonLook {
    SidebarButtonTag tag;
    const char* normal;
    const char* click;
    const char* tipKey;
};

// In the order they are made.
const FixedButtonLook kFixedButtons[] = {
    {SidebarButtonTag::Add, "menu_add", "menu_add2", "Menu_AddCloud_Tips"},
    {SidebarButtonTag::More, "menu_more", "menu_more2", "Menu_MoreCloud_Tips"},
    {SidebarButtonTag::History, "menu_history", "menu_history2", "Menu_HistoryCloud_Tips"},
    {SidebarButtonTag::Share, "menu_share", "menu_share2", "Menu_ShareCloud_Tips"},
    {SidebarButtonTag::Star, "menu_star", "menu_star2", "Menu_FavoriteCloud_Tips"},
};

QString tipKeyOf(int tag)
{
    for (const FixedButtonLook& look : kFixedButtons) {
        if (int(look.tag) == tag)
            return QString::fromLatin1(look.tipKey);
    }
    return {};
}

} // namespace

CLXMainNavigationView::CLXMainNavigationView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXMainNavigationView"));
    setMinimumSize(kButtonWidth, kMinimumHeight);
    awakeFromNib();
}

CLXMainNavigationView::~CLXMainNavigationView()
{
    m_observers.removeAll();
}

CLXMenuButton* CLXMainNavigationView::makeFixedButton(SidebarButtonTag tag, const QString& normal,
                                                      const QString& click, const QString& tipKey)
{
    auto* button = new CLXMenuButton(m_fixedBtnView);
    button->resize(kButtonWidth, kButtonHeight);
    button->setDelegate(this);
    button->setTarget(this);
    button->setAction("switchView");
    button->setTag(int(tag));
    button->setNormalImageName(normal, click);
    button->setToolTipStr(LocalizedText(tipKey));
    auto entity = std::make_shared<CLXCloudEntity>();
    switch (tag) {
    case SidebarButtonTag::Add:
        entity->setCategoryCloudEnum(CloudCategory(1));
        entity->setName(LocalizedText(QStringLiteral("AddCloud_Button_Content")));
        entity->setImage(Bundle::imageNamed(QStringLiteral("icloud_add2")));
        break;
    case SidebarButtonTag::More:
        entity->setCategoryCloudEnum(CloudCategory(2));
        break;
    case SidebarButtonTag::History:
        entity->setCategoryCloudEnum(CloudCategory(3));
        break;
    case SidebarButtonTag::Share:
        entity->setCategoryCloudEnum(CloudCategory(4));
        break;
    case SidebarButtonTag::Star:
        entity->setCategoryCloudEnum(CloudCategory(5));
        break;
    }
    button->setCloudEntity(entity);
    button->hide();
    return button;
}

void CLXMainNavigationView::awakeFromNib()
{
    m_observers.add(InputBroadcast::globalMouseMove, [this](const Notification& n) { btnToolTipMouseMove(n); });
    m_observers.add(kChangeLanguage, [this](const Notification&) { doChangeLanguage(); });

    m_fixedBtnView = new CLXWhiteView(this);
    m_fixedBtnView->setObjectName(QStringLiteral("fixedBtnView"));
    m_fixedBtnView->setCornerRadius(0);
    m_fixedBtnView->setIsNOCanDraw(true);
    m_lineView = new CLXWhiteView(m_fixedBtnView);
    m_lineView->setCornerRadius(0);
    m_lineView->setIsNOCanDraw(true);
    m_lineView->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));

    for (const FixedButtonLook& look : kFixedButtons) {
        CLXMenuButton* button = makeFixedButton(look.tag, QString::fromLatin1(look.normal),
                                                QString::fromLatin1(look.click), QString::fromLatin1(look.tipKey));
        switch (look.tag) {
        case SidebarButtonTag::Add: m_addBtn = button; break;
        case SidebarButtonTag::More: m_moreBtn = button; break;
        case SidebarButtonTag::History: m_historyBtn = button; break;
        case SidebarButtonTag::Share: m_shareBtn = button; break;
        case SidebarButtonTag::Star: m_starBtn = button; break;
        }
    }
    m_addBtn->setObjectName(QStringLiteral("addBtn"));
    m_moreBtn->setObjectName(QStringLiteral("moreBtn"));
    m_historyBtn->setObjectName(QStringLiteral("historyBtn"));
    m_shareBtn->setObjectName(QStringLiteral("shareBtn"));
    m_starBtn->setObjectName(QStringLiteral("starBtn"));

    // Fixed block and its content; the more button waits for the fourth drive.
    place(m_fixedBtnView, QRectF(0, kFixedStartY, kButtonWidth, kFixedHeight));
    const auto centred = [](qreal w) { return (kButtonWidth - w) / 2; };
    place(m_addBtn, QRectF(centred(kButtonWidth), 276, kButtonWidth, kButtonHeight));
    place(m_lineView, QRectF(centred(48), 272, 48, 1));
    place(m_shareBtn, QRectF(centred(kButtonWidth), 217, kButtonWidth, kButtonHeight));
    place(m_starBtn, QRectF(centred(kButtonWidth), 167, kButtonWidth, kButtonHeight));
    place(m_historyBtn, QRectF(centred(kButtonWidth), 117, kButtonWidth, kButtonHeight));
    for (QWidget* shown : {static_cast<QWidget*>(m_addBtn), static_cast<QWidget*>(m_shareBtn),
                           static_cast<QWidget*>(m_starBtn), static_cast<QWidget*>(m_historyBtn)})
        shown->show();
}

// ---- Geometry

QRectF CLXMainNavigationView::designFrameOf(const QWidget* child) const
{
    return m_designFrames.value(child, DesignGeometry::designFrame(child));
}

void CLXMainNavigationView::place(QWidget* child, const QRectF& designFrame)
{
    if (QPropertyAnimation* running = m_moves.take(child))
        running->stop();
    m_designFrames.insert(child, designFrame);
    DesignGeometry::setDesignFrame(child, designFrame);
}

void CLXMainNavigationView::animateTo(QWidget* child, const QRectF& designFrame)
{
    if (QPropertyAnimation* running = m_moves.take(child))
        running->stop();
    m_designFrames.insert(child, designFrame);
    const QRectF qt = DesignGeometry::toQt(designFrame, child->parentWidget() ? child->parentWidget()->height() : 0);
    const int ms = int(200 * CLXAnimation::durationScale());
    if (ms <= 0 || !child->isVisible()) {
        child->setGeometry(qt.toRect());
        return;
    }
    auto* move = new QPropertyAnimation(child, "pos", child);
    move->setDuration(ms);
    move->setEndValue(qt.topLeft().toPoint());
    m_moves.insert(child, move);
    QPointer<QWidget> guard(child);
    connect(move, &QPropertyAnimation::finished, this, [this, guard, move] {
        if (guard && m_moves.value(guard) == move) {
            m_moves.remove(guard);
            // Ends exactly on the design frame.
            const QWidget* parent = guard->parentWidget();
            guard->setGeometry(
                DesignGeometry::toQt(m_designFrames.value(guard), parent ? parent->height() : 0).toRect());
        }
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLXMainNavigationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Drive buttons are centred on the width; everything keeps its design frame.
    for (CLXDrawOneImageBtn* button : std::as_const(m_allBtnArray)) {
        QRectF frame = m_designFrames.value(button);
        frame.moveLeft(driveX());
        m_designFrames.insert(button, frame);
    }
    const auto children = m_designFrames.keys();
    for (const QWidget* child : children)
        place(const_cast<QWidget*>(child), m_designFrames.value(child));
}

void CLXMainNavigationView::fixedBtnViewAnimationMoveX(int y)
{
    QRectF frame = designFrameOf(m_fixedBtnView);
    frame.moveTop(y);
    animateTo(m_fixedBtnView, frame);
}

void CLXMainNavigationView::btnAnimationMove(QWidget* button, int y)
{
    QRectF frame = designFrameOf(button);
    frame.moveTop(y);
    animateTo(button, frame);
}

void CLXMainNavigationView::btnAnimationScale(CLXDrawOneImageBtn* button)
{
    button->show();
    button->raise();
    button->contentLayer()->addAnimation(*CLXAnimation::scale(0.0, 1.0, 0.2f, 0), QStringLiteral("enter"));
}

int CLXMainNavigationView::topSlotY() const
{
    if (!m_showBtnArray.isEmpty())
        return int(designFrameOf(m_showBtnArray.first()).y());
    return int(designFrameOf(m_fixedBtnView).y()) + kFixedHeight - kButtonHeight - kGap;
}

void CLXMainNavigationView::showMoreButton()
{
    place(m_moreBtn, designFrameOf(m_addBtn));
    m_addBtn->hide();
    m_moreBtn->show();
    m_popBtnArray.append(m_addBtn);
}

void CLXMainNavigationView::restoreAddButton()
{
    place(m_addBtn, designFrameOf(m_moreBtn));
    m_moreBtn->hide();
    m_popBtnArray.removeAll(m_addBtn);
    m_addBtn->show();
}

// ---- Drive buttons

void CLXMainNavigationView::addRelationCloudButton(const CLXCloudEntityPtr& entity, bool animate)
{
    if (!entity)
        return;
    auto* button = new CLXDrawOneImageBtn(this);
    button->hide();
    button->resize(kButtonWidth, kButtonHeight);
    button->setEnabled(true);
    button->setDelegate(this);
    if (entity->categoryCloudEnum() == int(CloudCategory(16)) && entity->name().isEmpty())
        entity->setName(LocalizedText(QStringLiteral("AddCloud_iCloudDrive")));
    button->setToolTipStr(entity->name());
    button->setCloudEntity(entity);
    button->setText(QString());
    button->mouseDownImage(entity->image(), entity->image(), entity->image(), entity->image());
    button->setTarget(this);
    button->setAction("switchView");
    const int n = int(m_allBtnArray.size());

    if (animate) {
        place(button, QRectF(driveX(), topSlotY(), kButtonWidth, kButtonHeight));
        btnAnimationScale(button);
        if (n > 2) {
            for (int i = 0; i < 2 && i < m_showBtnArray.size(); ++i)
                btnAnimationMove(m_showBtnArray[i], int(designFrameOf(m_showBtnArray[i]).y()) - kButtonHeight - kGap);
            if (n == 3)
                showMoreButton();
            m_showBtnArray.prepend(button);
            if (m_showBtnArray.size() > 3) {
                CLXDrawOneImageBtn* bottom = m_showBtnArray.takeLast();
                bottom->hide();
                m_popBtnArray.prepend(bottom);
            }
        } else {
            fixedBtnViewAnimationMoveX(int(designFrameOf(m_fixedBtnView).y()) - kButtonHeight - kGap);
            for (CLXDrawOneImageBtn* shown : std::as_const(m_showBtnArray))
                btnAnimationMove(shown, int(designFrameOf(shown).y()) - kButtonHeight - kGap);
            m_showBtnArray.prepend(button);
        }
        m_allBtnArray.append(button);
        NotificationCenter::defaultCenter().postNotification(kChooseCloudBtn, this, {},
                                                             QVariant::fromValue<QObject*>(button));
        return;
    }

    const QRectF fixed = designFrameOf(m_fixedBtnView);
    place(button, QRectF(driveX(), fixed.y() + kFixedHeight - kButtonHeight - kGap, kButtonWidth, kButtonHeight));
    if (n > 2) {
        if (n == 3)
            showMoreButton();
        m_popBtnArray.prepend(button);
    } else {
        button->show();
        QRectF moved = fixed;
        moved.moveTop(int(fixed.y() - kButtonHeight - kGap));
        place(m_fixedBtnView, moved);
        m_showBtnArray.append(button);
    }
    m_allBtnArray.append(button);
}

void CLXMainNavigationView::changeCloudButton(const CLXCloudEntityPtr& entity)
{
    if (!entity)
        return;
    CLXDrawOneImageBtn* x = nullptr;
    for (CLXDrawOneImageBtn* button : std::as_const(m_allBtnArray)) {
        if (button->cloudEntity() && button->cloudEntity()->driveID() == entity->driveID()) {
            x = button;
            break;
        }
    }
    // Only a hidden drive can come forward.
    if (!x || !m_popBtnArray.contains(x) || m_showBtnArray.isEmpty())
        return;
    place(x, QRectF(driveX(), designFrameOf(m_showBtnArray.first()).y(), kButtonWidth, kButtonHeight));
    CLXDrawOneImageBtn* bottom = m_showBtnArray.takeLast();
    bottom->hide();
    m_popBtnArray.prepend(bottom);
    for (CLXDrawOneImageBtn* shown : std::as_const(m_showBtnArray))
        btnAnimationMove(shown, int(designFrameOf(shown).y()) - kButtonHeight - kGap);
    btnAnimationScale(x);
    m_showBtnArray.prepend(x);
    m_popBtnArray.removeAll(x);
    x->setNeedsDisplay();
}

void CLXMainNavigationView::removeRelationCloudButton(const QString& driveID)
{
    const auto matches = [&driveID](const QObject* o) {
        const auto* button = qobject_cast<const CLXDrawOneImageBtn*>(o);
        return button && button->cloudEntity() && button->cloudEntity()->driveID() == driveID;
    };
    for (CLXControlButton* hidden : std::as_const(m_popBtnArray)) {
        if (!matches(hidden))
            continue;
        auto* button = static_cast<CLXDrawOneImageBtn*>(hidden);
        m_popBtnArray.removeAll(hidden);
        m_allBtnArray.removeAll(button);
        m_designFrames.remove(button);
        button->deleteLater();
        if (m_popBtnArray.size() == 1 && m_popBtnArray.first() == m_addBtn)
            restoreAddButton();
        return;
    }
    int i = -1;
    for (int k = 0; k < m_showBtnArray.size(); ++k) {
        if (matches(m_showBtnArray[k])) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return;
    CLXDrawOneImageBtn* r = m_showBtnArray[i];
    const QRectF rFrame = designFrameOf(r);
    const int count = int(m_showBtnArray.size());
    auto* p = m_popBtnArray.isEmpty() ? nullptr : qobject_cast<CLXDrawOneImageBtn*>(m_popBtnArray.first());
    if (p) {
        QRectF freed = rFrame;
        if (i < count - 1) {
            // The buttons below R glide up one place each; P takes the bottom one's place.
            CLXDrawOneImageBtn* bottom = m_showBtnArray.last();
            freed = designFrameOf(bottom);
            for (int k = count - 1; k > i; --k)
                btnAnimationMove(m_showBtnArray[k], int(designFrameOf(m_showBtnArray[k - 1]).y()));
        }
        place(p, QRectF(driveX(), freed.y(), kButtonWidth, kButtonHeight));
        btnAnimationScale(p);
        m_showBtnArray.append(p);
        m_popBtnArray.removeAll(p);
        m_showBtnArray.removeAll(r);
        m_allBtnArray.removeAll(r);
        m_designFrames.remove(r);
        r->deleteLater();
        if (m_popBtnArray.size() == 1 && m_popBtnArray.first() == m_addBtn)
            restoreAddButton();
        return;
    }
    fixedBtnViewAnimationMoveX(int(designFrameOf(m_fixedBtnView).y() + rFrame.height() + kGap));
    for (int k = count - 1; k > i; --k)
        btnAnimationMove(m_showBtnArray[k], int(designFrameOf(m_showBtnArray[k - 1]).y()));
    m_showBtnArray.removeAll(r);
    m_allBtnArray.removeAll(r);
    m_designFrames.remove(r);
    r->deleteLater();
}

// ---- Selection

void CLXMainNavigationView::setBottomViewButton(bool flag)
{
    for (CLXMenuButton* button : {m_addBtn, m_moreBtn, m_historyBtn, m_shareBtn, m_starBtn}) {
        button->setIsClick(flag);
        if (button->cloudEntity())
            button->cloudEntity()->setIsClick(flag);
        button->setNeedsDisplay();
    }
}

void CLXMainNavigationView::switchView(QObject* sender)
{
    auto* menu = qobject_cast<CLXMenuButton*>(sender);
    auto* drive = qobject_cast<CLXDrawOneImageBtn*>(sender);
    if (!menu && !drive)
        return;
    CLXCloudEntityPtr entity;
    if (menu && menu->tag() == int(SidebarButtonTag::More)) {
        entity = menu->cloudEntity();
        if (entity) {
            QList<CLXCloudEntityPtr> overflow;
            for (CLXControlButton* hidden : std::as_const(m_popBtnArray)) {
                if (auto* d = qobject_cast<CLXDrawOneImageBtn*>(hidden))
                    overflow.append(d->cloudEntity());
                else if (auto* m = qobject_cast<CLXMenuButton*>(hidden))
                    overflow.append(m->cloudEntity());
            }
            entity->setCloudAry(overflow);
        }
    } else {
        setBottomViewButton(false);
        for (CLXDrawOneImageBtn* shown : std::as_const(m_showBtnArray)) {
            shown->setLongTimeDown(false);
            if (shown->cloudEntity())
                shown->cloudEntity()->setIsClick(false);
            shown->setNeedsDisplay();
        }
        for (CLXControlButton* hidden : std::as_const(m_popBtnArray)) {
            CLXCloudEntityPtr e;
            if (auto* d = qobject_cast<CLXDrawOneImageBtn*>(hidden)) {
                d->setLongTimeDown(false);
                e = d->cloudEntity();
            } else if (auto* m = qobject_cast<CLXMenuButton*>(hidden)) {
                m->setIsClick(false);
                e = m->cloudEntity();
            }
            if (e)
                e->setIsClick(false);
        }
        if (drive) {
            drive->setLongTimeDown(true);
            entity = drive->cloudEntity();
        } else {
            menu->setIsClick(true);
            entity = menu->cloudEntity();
            if (menu->isDown() && !menu->toolTipStr().isEmpty()
                && menu->toolTipStr() == LocalizedText(QStringLiteral("TopControl_NewCloud"))) {
                UsageTracker::customDimension({{QStringLiteral("chooseLanguage"), TempHelper::currentSelectionLanguage()}});
                UsageTracker::event(TrackerEventCategory::CloudManage, TrackerEventAction::Add, TrackerLabelKind::Text,
                                    QStringLiteral("addcloud"), 0, UsageTracker::getCustomDictionary());
            }
        }
        if (entity)
            entity->setIsClick(true);
    }
    QPointer<QObject> alive(sender);
    if (m_delegate && entity)
        m_delegate->cloudNavigationSwitch(entity, qobject_cast<QWidget*>(sender));
    if (!alive)
        return;
    if (menu)
        menu->setNeedsDisplay();
    else
        drive->setNeedsDisplay();
}

// ---- Tips

void CLXMainNavigationView::showToolTip(QWidget* sender, const QString& toolTip)
{
    if (m_delegate)
        m_delegate->showToolTip(sender, toolTip);
}

void CLXMainNavigationView::toolTipViewClose()
{
    if (m_delegate)
        m_delegate->toolTipViewClose();
}

void CLXMainNavigationView::btnToolTipMouseMove(const Notification& notification)
{
    if (!notification.object.canConvert<InputEvent>())
        return;
    const InputEvent event = notification.object.value<InputEvent>();
    if (!event.window || event.window != window())
        return;
    const QPoint here = event.positionIn(this).toPoint();
    for (const CLXDrawOneImageBtn* button : std::as_const(m_allBtnArray)) {
        if (button->geometry().contains(here))
            return;
    }
    const QPoint inFixed = here - m_fixedBtnView->pos();
    CLXMenuButton* first = m_popBtnArray.isEmpty() ? m_addBtn : m_moreBtn;
    for (const CLXMenuButton* button : {first, m_historyBtn, m_shareBtn, m_starBtn}) {
        if (button->geometry().contains(inFixed))
            return;
    }
    toolTipViewClose();
}

void CLXMainNavigationView::doChangeLanguage()
{
    QPointer<CLXMainNavigationView> self(this);
    Dispatch::dispatchMain([self] {
        if (!self)
            return;
        for (CLXMenuButton* button :
             {self->m_addBtn, self->m_moreBtn, self->m_historyBtn, self->m_shareBtn, self->m_starBtn})
            button->setToolTipStr(LocalizedText(tipKeyOf(button->tag())));
    });
}
