#pragma once
// The list of a completed task's failed items, shown in a popover next to the
// row's link: one 212-by-30 line per item, the first at the top, scrolling when
// the list is taller than the popover.

#include "ui/controls/MouseState.h"
#include "ui/controls/PopoverRootView.h"

#include <QVariantList>
#include <QWidget>

class QScrollArea;
class CLXWhiteView;

class CLXSyncFailedItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 212;
    static constexpr int kHeight = 30;

    explicit CLXSyncFailedItem(QWidget* parent = nullptr);
    QString itemName() const { return m_itemName; }
    void setItemName(const QString& name);
    MouseState mouseStatus() const { return m_mouseStatus; }
    void mouseEntered();
    void mouseExited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_itemName;
    MouseState m_mouseStatus = MouseState::Exited;
};

class CLXSyncFailedItemsPopViewtroller : public PopoverRootView {
    Q_OBJECT
public:
    static constexpr int kViewWidth = 232;
    static constexpr int kViewHeight = 150;

    // Elements: CLXDriveModel items (their file name shows) or server entries (their "name").
    explicit CLXSyncFailedItemsPopViewtroller(const QVariantList& dataArr, QWidget* parent = nullptr);

    QVariantList dataArr() const { return m_dataArr; }
    QScrollArea* detailScrollView = nullptr;
    CLXWhiteView* contentView = nullptr;
    QList<CLXSyncFailedItem*> items() const;

    // The shown name of an element.
    static QString nameOf(const QVariant& element);

private:
    void loadSyncFiledItemsInfo();

    QVariantList m_dataArr;
};
