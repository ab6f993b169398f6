#pragma once
// The Shares screen: two tabs (the user's own links, and the links of others the
// user starred), each a sortable list with check boxes under a header with a
// select-all box; loading, empty and failure pages; a tool bar (refresh, and the
// removal of the checked rows); a more menu per row (cancel link, settings, copy
// link; starred: remove, copy link). Removals ask first, show one progress banner
// each and take each row out once the server removed it.
//
// Main thread only.

#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/share/CLXShareRightTableCellView.h"

#include <QAbstractListModel>
#include <QPointer>

class CLXDrawImageBtn;
class CLXFilpedView;
class CLXSelectedButton;
class CLXShareTableHeaderView;
class CLXToolBarView;
class CLXWhiteView;
class LoadingView;
class QLabel;
class QStackedWidget;

// The rows of one tab for the list (one column, the model in ModelRole).
class CLXShareListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    static constexpr int ModelRole = Qt::UserRole + 1;
    void setRows(const QList<CLXDriveModelPtr>* rows);
    void reload();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const QList<CLXDriveModelPtr>* m_rows = nullptr;
};

class CLXShareViewController : public CLXBaseViewController,
                               public CLXTableViewSource,
                               public CLXCanClickTextDelegate,
                               public CLXShareRightTableCellDelegate {
    Q_OBJECT
public:
    enum class Detail { Loading, List, NoData };
    // Load state of a list: 0 loading, 1 loaded, 2 failed.
    enum LoadState { Loading = 0, Loaded = 1, Failed = 2 };

    explicit CLXShareViewController(QObject* delegate, QWidget* parent = nullptr);
    ~CLXShareViewController() override;

    // Registers the screen as the main page's Shares page.
    static void registerPageFactory();
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;

    bool isMyShareTab() const;
    QList<CLXDriveModelPtr>& currentList();
    const QList<CLXDriveModelPtr>& myShareAryM() const { return m_myShareAryM; }
    const QList<CLXDriveModelPtr>& myCollectionAryM() const { return m_myCollectionAryM; }
    int loadShareEnum() const { return m_loadShareEnum; }
    int loadCollectionShareEnum() const { return m_loadCollectionShareEnum; }
    Detail detail() const { return m_detail; }
    // The removals under way: prompt key -> banner.
    const QMap<QString, QPointer<CLXPromptView>>& deleteProptViewDic() const { return m_deleteProptViewDic; }
    int pendingRemovals() const { return int(m_removals.size()); }
    QList<int> toolBarButtons() const { return m_toolBarArr; }

    // ---- Parts
    CLXSelectedButton* myShareBtn() const { return m_myShareBtn; }
    CLXSelectedButton* myCollectionBtn() const { return m_myCollectionBtn; }
    CLXToolBarView* toolBarView() const { return m_toolBarView; }
    CLXShareTableHeaderView* tableHeaderView() const { return m_tableHeaderView; }
    CLXCustomTableView* rightTableView() const { return m_rightTableView; }
    CLXFilpedView* noDataView() const { return m_noDataView; }
    CLXCanClickText* noDataText() const { return m_noDataText; }
    QLabel* noDataImage() const { return m_noDataImage; }
    CLXMoreMenuView* moreMenu() const { return m_moreMenu; }
    CLXShareRightTableCellView* cellAt(int row) const;

    // ---- Actions
    void switchView(int tag);
    void doSelectAll(CLXCheckButton* box);
    void changeTableViewHeaderCheckBoxState();
    void configNoDataViewIsNoInternet(bool isNoInternet);
    void cancelShareLink(const CLXActionSender& sender) override;
    void reload(const CLXActionSender& sender = {}) override;
    void cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button) override;
    void cellCheckButtonClick(QWidget* checkButton, int row) override;
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    void shareCellCheckClick(CLXCheckButton* box, qint64 row) override;
    void shareCellMoreClick(const CLXDriveModelPtr& model, CLXToolBarButton* button) override;

public slots:
    void tableViewSortClick(QObject* sender) override;
    void menuItemClick(QObject* sender);
    void switchViewClicked(QObject* sender);

public:
    // Banners hang 40 below the list area's top edge and slide up out of it.
    void addTipPromptCustomView(QWidget* view, bool isDeleteView) override;
    void removePromptView(QWidget* view) override;

protected:
    int topBarHeight() const override { return kTopBarHeight; }
    void resizeEvent(QResizeEvent* event) override;
    void releasePageData() override;

private:
    struct Removal {
        QString key;
        QStringList ids;
        bool isMyShare = true;
        QPointer<CLXPromptView> prompt;
    };

    void addObservers();
    void loadList(bool myShares);
    void listLoaded(bool myShares, bool succeeded);
    void shareAdded();
    void showDetail(Detail detail);
    void showCurrentList();
    void reloadTable();
    void loadToolBar(bool withRemoval);
    void doSureCancelLink(const QList<CLXDriveModelPtr>& shares);
    void handleDeleteResult(const Notification& notification, bool isMyShare, bool succeeded);
    void retranslate();
    void placeScreen();
    void slidePrompt(QWidget* view, const QRect& to, bool thenRemove);

    static constexpr int kTopBarHeight = 44;

    CLXSelectedButton* m_myShareBtn = nullptr;
    CLXSelectedButton* m_myCollectionBtn = nullptr;
    CLXWhiteView* m_separationLineView = nullptr;
    CLXWhiteView* m_topLineView = nullptr;
    CLXToolBarView* m_toolBarView = nullptr;
    CLXShareTableHeaderView* m_tableHeaderView = nullptr;
    QStackedWidget* m_detailBox = nullptr;
    CLXFilpedView* m_loadingBgView = nullptr;
    LoadingView* m_loadingView = nullptr;
    CLXScrollView* m_rightScrollView = nullptr;
    CLXCustomTableView* m_rightTableView = nullptr;
    CLXShareListModel* m_rows = nullptr;
    CLXFilpedView* m_noDataView = nullptr;
    QLabel* m_noDataImage = nullptr;
    CLXCanClickText* m_noDataText = nullptr;

    int m_loadShareEnum = Loading;
    int m_loadCollectionShareEnum = Loading;
    QList<CLXDriveModelPtr> m_myShareAryM;
    QList<CLXDriveModelPtr> m_myCollectionAryM;
    QMap<QString, QPointer<CLXPromptView>> m_deleteProptViewDic;
    QList<Removal> m_removals;
    QPointer<QWidget> m_shareOpenMenuCell;
    CLXDriveModelPtr m_itemModel;
    Detail m_detail = Detail::Loading;
};
