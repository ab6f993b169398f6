#pragma once
// The home page's file section: tiles for the first entries of the user's history
// (the hub's shared rows, in its order), then a "more" tile that leads to the whole
// history. A tile shows the entry's icon, name and date with a badge of its cloud;
// under the pointer a bar with four buttons (star or unstar, share, sync, download)
// takes the date's place. The star marks follow the hub's favourites. The item view
// posts "Home_File_DoubleClick_Collection_Event" for a double click on an entry and
// "Home_File_Click_Collection_Event" for a click on "more".
//
// The grid writes only the look of the shared rows (cloud badge, star mark): a row's
// history id stays its own, whatever its favourite's id is.

#include "CloudAPI/model/CLXDriveModel.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/MouseState.h"
#include "ui/mainpage/CLXCollectionItemView.h"

#include <QList>
#include <QWidget>

#include <memory>

class CLXFileHistoryView;
class CLXToolBarButton;
class QLabel;

using CLXDriveModelPtr = std::shared_ptr<CLXDriveModel>;

// What the file grid asks of the home page.
class CLXHomeFileDelegate {
public:
    virtual ~CLXHomeFileDelegate() = default;
    // A tile's button (tag 1001 star, 1002 share, 1003 sync, 1004 download) for its
    // entry (null when the tile has none).
    virtual void fileHistoryButtonClick(CLXToolBarButton* button, const CLXDriveModelPtr& entry)
    {
        Q_UNUSED(button); Q_UNUSED(entry);
    }
    // A new history entry was recorded: the grid needs its entries counted again.
    virtual void fileHistoryChanged() {}
};

// A file tile's face: icon, cloud badge, name, the second line (tag 100) and the
// button bar; the hidden tag-99 field holds the entry's id.
class CLXFileItemView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIDTag = 99;
    static constexpr int kSubTag = 100;
    enum ButtonTag { Star = 1001, Share = 1002, Sync = 1003, Download = 1004 };
    static constexpr int kBarHeight = 34;

    explicit CLXFileItemView(QWidget* parent = nullptr);

    // The tile's entry (kept while the tile exists).
    void setModel(const CLXDriveModelPtr& model);
    CLXDriveModelPtr getModel() const { return m_model; }
    bool isMoreTile() const;

    // Sets the buttons' images; the star's follow the entry's mark.
    void setBottomBtn();
    bool isOpenMenu() const { return m_isOpenMenu; }
    void setIsOpenMenu(bool open);
    MouseState mouseType() const { return m_mouseType; }
    // Whether the bar with its buttons shows now.
    bool isBarShown() const;

    CLXToolBarButton* button(int tag) const;
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* subTextField() const { return m_subTextField; }
    QLabel* idTextField() const { return m_idTextField; }

signals:
    void buttonClicked(CLXToolBarButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setState(MouseState state);
    void applyBar();

    CLXDriveModelPtr m_model;
    bool m_isSaveStar = false;
    MouseState m_mouseType = MouseState::Exited;
    bool m_isOpenMenu = false;
    QLabel* m_titleTextField = nullptr;
    QLabel* m_subTextField = nullptr;
    QLabel* m_idTextField = nullptr;
    QList<CLXToolBarButton*> m_buttons;
};

class CLXHomeFileViewController : public QWidget, public CLXCollectionGrid {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 176;
    static constexpr int kItemHeight = 182;

    explicit CLXHomeFileViewController(CLXHomeFileDelegate* delegate, QWidget* parent = nullptr);
    ~CLXHomeFileViewController() override;

    // Rebuilds the tiles: the first `count` history entries (none below 1), then "more".
    void loadDataAry(qint32 count);
    // Re-derives the star marks from the hub's favourites and redraws the stars.
    void changeStarState();
    // The "more" tile's name in the new language.
    void doChangeLanguage();
    // The entry of a tile button (by its tile's id field), or null.
    CLXDriveModelPtr entryForButton(QWidget* button) const;

    const QList<CLXDriveModelPtr>& dataAry() const { return m_dataAry; }
    CLXCollectionItemView* itemView(int index) const;
    CLXFileHistoryView* card(int index) const;
    CLXFileItemView* face(int index) const;

    // CLXCollectionGrid
    CLXCollectionPrototype collectionItemKind() const override { return CLXCollectionPrototype::HomeFile; }
    QVariantList content() const override;
    int indexAtPoint(const QPointF& point) const override;
    void setSelectionIndexes(const QList<int>& indexes) override { Q_UNUSED(indexes); }
    void gridMouseDown(QMouseEvent* event) override { Q_UNUSED(event); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void operationFile(CLXToolBarButton* button);
    void reloadTiles();
    void arrange();

    CLXHomeFileDelegate* m_delegate;
    QList<CLXDriveModelPtr> m_dataAry;
    QList<CLXCollectionItemView*> m_items;
    NotificationObservers m_observers;
};
