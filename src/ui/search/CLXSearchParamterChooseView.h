#pragma once
// The search bar's drop-down: a shadowed, rounded panel with one row per choice
// (searchable clouds with an all-clouds row, file types or date ranges). Rows are
// stacked from the bottom (the first row given is the lowest); releasing a pressed
// row reports its choice to the panel's receiver.

#include "hub/CLXCloudEntity.h"
#include "ui/controls/MouseState.h"
#include "ui/search/CLXParamterItem.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BaseDrive;

// What a row stands for: a cloud, or a type or date item.
struct CLXSearchChoice {
    CLXCloudEntityPtr cloudEntity;
    CLXParamterItemPtr paramterItem;
};

class CLXSearchPullDownItem : public QWidget {
    Q_OBJECT
public:
    explicit CLXSearchPullDownItem(QWidget* parent = nullptr);

    CLXCloudEntityPtr cloudEntity() const { return m_choice.cloudEntity; }
    void setCloudEntity(const CLXCloudEntityPtr& entity) { m_choice.cloudEntity = entity; update(); }
    CLXParamterItemPtr paramterItem() const { return m_choice.paramterItem; }
    void setParamterItem(const CLXParamterItemPtr& item) { m_choice.paramterItem = item; update(); }
    MouseState buttonType() const { return m_buttonType; }
    // The row's frame in the panel's bottom-left coordinates.
    QRectF designFrame() const { return m_designFrame; }
    void setDesignFrame(const QRectF& frame) { m_designFrame = frame; }

    std::function<void(const CLXSearchChoice&)> onChoose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setState(MouseState state);

    CLXSearchChoice m_choice;
    MouseState m_buttonType = MouseState::None;
    QRectF m_designFrame;
};

class CLXSearchParamterChooseView : public QWidget {
    Q_OBJECT
public:
    explicit CLXSearchParamterChooseView(QWidget* parent = nullptr);

    // One row per drive; with two or more, an all-clouds row on top.
    void setChooseCloudAry(const std::vector<std::shared_ptr<BaseDrive>>& drives);
    // One row per item; an empty list leaves no rows.
    void setchooseStyleOrTimeAry(const QList<CLXParamterItemPtr>& items);

    QList<CLXSearchPullDownItem*> rows() const { return m_rows; }
    // The receiver of row clicks (the main page).
    std::function<void(const CLXSearchChoice&)> action;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void clearRows();
    CLXSearchPullDownItem* addRow(int index);
    void placeRows();

    QList<CLXSearchPullDownItem*> m_rows;
};
