#pragma once
// The add-cloud page's catalogue: one 176-point tile per cloud that can be linked,
// in rows. A tile's connect button posts "Click_Collection_Event" with the tile's
// CLXCloudEntity (through its item view).

#include "hub/CLXCloudEntity.h"
#include "ui/mainpage/CLXCollectionItemView.h"

#include <QList>
#include <QWidget>

class CLXConnectCloudBtn;

class CLXAddCloudCatalogueView : public QWidget, public CLXCollectionGrid {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 176;
    static constexpr int kItemHeight = 160;

    explicit CLXAddCloudCatalogueView(QWidget* parent = nullptr);

    void setEntities(const QList<CLXCloudEntityPtr>& entities);
    QList<CLXCloudEntityPtr> entities() const { return m_entities; }
    // Rebuilds the tiles from the entities (names and pictures may have changed).
    void reloadData();
    CLXConnectCloudBtn* connectButton(int index) const;
    QWidget* itemView(int index) const;

    // CLXCollectionGrid
    CLXCollectionPrototype collectionItemKind() const override { return CLXCollectionPrototype::AddCloud; }
    QVariantList content() const override;
    int indexAtPoint(const QPointF& point) const override;
    void setSelectionIndexes(const QList<int>& indexes) override { Q_UNUSED(indexes); }
    void gridMouseDown(QMouseEvent* event) override { Q_UNUSED(event); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QList<CLXCloudEntityPtr> m_entities;
    QList<CLXCollectionItemView*> m_items;
    QList<CLXConnectCloudBtn*> m_buttons;
};
