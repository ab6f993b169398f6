#pragma once
// The home page's cloud section: a tile per linked cloud for the first N drives of
// the account (the home page computes N from the width), then the add tile. A cloud
// tile shows the cloud's icon, name, e-mail and used / total space; the add tile
// leads to the add-cloud page. A click on a tile becomes "Home_Click_Collection_Event"
// with its entity in the tile's item view. A cloud's tile takes a new name and space
// when its account details arrive ("Refresh_Login_Cloud").

#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/mainpage/CLXCollectionItemView.h"

#include <QList>
#include <QWidget>

class CLXCloudHistoryView;
class QLabel;

// A cloud tile's face: icon, name, e-mail and size (a cloud tile), or the add
// picture, name and hint (the add tile).
class CLXCloudItemView : public QWidget {
    Q_OBJECT
public:
    explicit CLXCloudItemView(QWidget* parent = nullptr);

    // Shows the entity's fields; again after they changed.
    void setEntity(const CLXCloudEntityPtr& entity);
    CLXCloudEntityPtr entity() const { return m_entity; }
    QLabel* nameTextField() const { return m_nameTextField; }
    QLabel* emailTextField() const { return m_emailTextField; }
    QLabel* sizeTextField() const { return m_sizeTextField; }
    bool isCloudHistoryAdd() const { return m_entity && !m_entity->isAddHidden(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CLXCloudEntityPtr m_entity;
    QLabel* m_nameTextField = nullptr;
    QLabel* m_emailTextField = nullptr;
    QLabel* m_sizeTextField = nullptr;
};

class CLXHomeCloudViewController : public QWidget, public CLXCollectionGrid {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 270;
    static constexpr int kItemHeight = 110;
    // The add tile's drive id.
    static const QString addTileID;

    explicit CLXHomeCloudViewController(QWidget* parent = nullptr);
    ~CLXHomeCloudViewController() override;

    // Rebuilds the tiles: the first `count` linked drives (none below 1), then the add tile.
    void loadDataAry(qint32 count);
    // The drive's tile, if any, takes its new space and name (not its e-mail).
    void refreshLoginCloud(const Notification& notification);
    // The add tile's texts in the new language.
    void doChangeLanguage();

    const QList<CLXCloudEntityPtr>& dataAry() const { return m_dataAry; }
    CLXCollectionItemView* itemView(int index) const;
    CLXCloudHistoryView* card(int index) const;
    CLXCloudItemView* face(int index) const;

    // "--/--", "<used>/--", "--/<total>" or "<used>/<total>" (2 decimals).
    static QString sizeText(qint64 total, qint64 used);

    // CLXCollectionGrid
    CLXCollectionPrototype collectionItemKind() const override { return CLXCollectionPrototype::Home; }
    QVariantList content() const override;
    int indexAtPoint(const QPointF& point) const override;
    void setSelectionIndexes(const QList<int>& indexes) override { Q_UNUSED(indexes); }
    void gridMouseDown(QMouseEvent* event) override { Q_UNUSED(event); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadTiles();
    void arrange();

    QList<CLXCloudEntityPtr> m_dataAry;
    QList<CLXCollectionItemView*> m_items;
    NotificationObservers m_observers;
};
