#pragma once
// The navigation sidebar: one button per linked drive (at most three shown, top to
// bottom) above a fixed block with the add-cloud button, a divider, and the
// shares, favourites and history buttons. From the fourth drive on, the more-clouds
// button stands in the add button's place and the drives that do not fit, then the
// add entry, make up the overflow list the more-clouds popover offers.
//
// Positions are the design's: origin at the bottom left, y up. Every press goes to
// the delegate (the main view); tip requests of the buttons are passed on to it.

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/sidebar/SidebarDelegates.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QWidget>

class CLXControlButton;
class CLXDrawOneImageBtn;
class CLXMenuButton;
class CLXWhiteView;
class QPropertyAnimation;

// The tags of the fixed buttons.
enum class SidebarButtonTag : int { Add = 101, More = 102, History = 103, Share = 104, Star = 105 };

class CLXMainNavigationView : public QWidget, public CLXToolTipDelegate {
    Q_OBJECT
public:
    explicit CLXMainNavigationView(QWidget* parent = nullptr);
    ~CLXMainNavigationView() override;

    static constexpr int kButtonWidth = 70;
    static constexpr int kButtonHeight = 46;
    static constexpr int kGap = 4;
    static constexpr int kFixedHeight = 328;
    static constexpr int kFixedStartY = 154;
    // The least height that shows every slot (the fixed block's first top edge).
    static constexpr int kMinimumHeight = kFixedStartY + kFixedHeight;

    CloudNavigationDelegate* delegate() const { return m_delegate; }
    void setDelegate(CloudNavigationDelegate* delegate) { m_delegate = delegate; }

    // A drive's button: at once for drives linked at sign-in, animated (top slot,
    // announced with "Choose_Cloud_Btn") for a drive linked later.
    void addRelationCloudButton(const CLXCloudEntityPtr& entity, bool animate);
    // Brings a hidden drive's button into the top slot.
    void changeCloudButton(const CLXCloudEntityPtr& entity);
    void removeRelationCloudButton(const QString& driveID);
    // Selects the sender's entry and tells the delegate (the more button only opens).
    Q_INVOKABLE void switchView(QObject* sender);
    // The selected flag of the five fixed buttons and their entities.
    void setBottomViewButton(bool flag);

    void showToolTip(QWidget* sender, const QString& toolTip) override;
    void toolTipViewClose() override;

    CLXMenuButton* addBtn() const { return m_addBtn; }
    CLXMenuButton* moreBtn() const { return m_moreBtn; }
    CLXMenuButton* historyBtn() const { return m_historyBtn; }
    CLXMenuButton* shareBtn() const { return m_shareBtn; }
    CLXMenuButton* starBtn() const { return m_starBtn; }
    CLXWhiteView* fixedBtnView() const { return m_fixedBtnView; }
    CLXWhiteView* lineView() const { return m_lineView; }
    const QList<CLXDrawOneImageBtn*>& showBtnArray() const { return m_showBtnArray; }
    const QList<CLXDrawOneImageBtn*>& allBtnArray() const { return m_allBtnArray; }
    // Drive buttons, then the add button while the more button stands in its place.
    const QList<CLXControlButton*>& popBtnArray() const { return m_popBtnArray; }

    // Where a child stands (or is heading to) in the design's coordinates.
    QRectF designFrameOf(const QWidget* child) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    CLXMenuButton* makeFixedButton(SidebarButtonTag tag, const QString& normal, const QString& click,
                                   const QString& tipKey);
    void btnToolTipMouseMove(const Notification& notification);
    void doChangeLanguage();
    void place(QWidget* child, const QRectF& designFrame);
    void fixedBtnViewAnimationMoveX(int y);
    void btnAnimationMove(QWidget* button, int y);
    void btnAnimationScale(CLXDrawOneImageBtn* button);
    void animateTo(QWidget* child, const QRectF& designFrame);
    // The more button gives its place back to the add button.
    void restoreAddButton();
    void showMoreButton();
    int topSlotY() const;
    qreal driveX() const { return (width() - kButtonWidth) / 2.0; }

    CloudNavigationDelegate* m_delegate = nullptr;
    CLXWhiteView* m_lineView = nullptr;
    CLXWhiteView* m_fixedBtnView = nullptr;
    CLXMenuButton* m_addBtn = nullptr;
    CLXMenuButton* m_moreBtn = nullptr;
    CLXMenuButton* m_historyBtn = nullptr;
    CLXMenuButton* m_shareBtn = nullptr;
    CLXMenuButton* m_starBtn = nullptr;
    QList<CLXDrawOneImageBtn*> m_showBtnArray;
    QList<CLXDrawOneImageBtn*> m_allBtnArray;
    QList<CLXControlButton*> m_popBtnArray;
    QHash<const QWidget*, QRectF> m_designFrames;
    QHash<const QWidget*, QPropertyAnimation*> m_moves;
    NotificationObservers m_observers;
};
