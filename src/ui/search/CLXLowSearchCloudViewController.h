#pragma once
// The list of items that come from several linked clouds at once: the hits of a
// search (appended batch by batch as they arrive), the history and the favourites
// (replaced whole each time the hub hands them over). Grid and list over the
// page's one model, the count line and bar, the loading overlay, the empty and
// failure looks, the tool bar and menus by mode and by whether the selection
// spans clouds, downloads grouped by cloud and the removal of history entries.
//
// Every item carries its own drive id; a manager is reached only through the
// hub's look-up of that id. Main thread only.

#include "hub/CLXSearchDelegate.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXTableViewListener.h"
#include "ui/folder/CLXFileTableCellView.h"
#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/pages/CLXBaseViewController.h"

#include <QLabel>
#include <QPointer>

class CLXLowCloudItemView;
class CLXPreviewWindowController;
class CLXSortMenuView;
class CLXToolBarView;
class LoadingView;

// What the list shows, fixed when it is made.
enum class OperationTypeEnum : int { Search = 0, History = 1, Favourites = 2, Shares = 3 };

class CLXLowSearchCloudViewController : public CLXBaseViewController,
                                        public CLXTableViewSource,
                                        public CLXFileTableCellDelegate,
                                        public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    CLXLowSearchCloudViewController(QObject* delegate, OperationTypeEnum operationType, QWidget* parent = nullptr);
    ~CLXLowSearchCloudViewController() override;

    // Makes the main page build this list for searches and the history, favourites
    // and trash pages for their sidebar entries.
    static void registerPageFactories();
    // Only the search results page.
    static void registerSearchPageFactory();

    OperationTypeEnum operationType() const { return m_operationType; }
    static bool isFavouritesList(const QObject* page);

    // ---- Search (mode 0)
    void searchName(const QString& name, const QString& cloudDriveID, const QString& cloudName, FileTypeCode fileType,
                    SearchDateCode date) override;
    CLXSearchManager* searchManager() const override;
    void searchDataComplete(const CLXDriveModelList& hits, bool isComplete);
    void searchDataFail();
    void searchChooseResultsComplete(const CLXDriveModelList& path);
    using CLXBaseViewController::searchChooseResultsComplete;
    // The user stopped the running search: nothing more will come.
    void searchCancelled() override;
    QString searchStr() const { return m_searchStr; }
    QString cloudName() const { return m_cloudName; }
    FileTypeCode searchFileType() const { return m_searchFileType; }
    SearchDateCode searchDateType() const { return m_searchDateType; }
    qint64 searchStartTime() const { return m_searchStartTime; }
    qint64 searchEndTime() const { return m_searchEndTime; }
    void setSearchTimes(qint64 start, qint64 end)
    {
        m_searchStartTime = start;
        m_searchEndTime = end;
    }

    // ---- Content
    // Modes 1 and 2 replace the rows; the others append them.
    void changeContentViewWithDataArr(const QList<CLXDriveModelPtr>& rows, bool isSuccessed) override;
    void configNoDataViewIsNoInternet(bool isNoInternet);
    void configDetailCountView() override;
    void cancelAllStarComplete() override;
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;
    // The count line ("Search results 3 items") for the rows shown.
    QString countLine() const;

    bool isNoInternetData() const { return m_isNoInternetData; }
    QLabel* resultLable() const { return m_resultLable; }
    QString noDataString() const { return m_noDataString; }
    QString noDataLink() const { return m_noDataLink; }
    QString noDataImageName() const { return m_noDataImageName; }

    // ---- Opening items
    void collectionViewDoubleClick(const CLXDriveModelPtr& item) override;
    CLXPreviewWindowController* preview() const;

    // ---- Tool bar, selection and menus
    static QList<int> toolBarEntries(OperationTypeEnum mode, bool hasFolder, bool hasFile, bool isMultiple,
                                     bool hasMultipleCloud);
    static QList<int> moreMenuEntries(OperationTypeEnum mode, bool isFolder);
    void setToolbarViewWithHasFolder(bool hasFolder, bool hasFile, bool isMultiple, bool hasMultipleCloud);
    // Whether the checked rows belong to more than one cloud.
    bool checkedRowsSpanClouds() const;
    bool hasMultipleCloud() const { return m_hasMultipleCloud; }
    void changeCheckButtonState() override;
    void singleClickSelect(int state, const CLXDriveModelPtr& model);
    void collectionViewRightMouseDownClick(const CLXDriveModelPtr& item) override;
    void cancelSelectState(const CLXActionSender& sender) override;
    void itemMore(const CLXDriveModelPtr& item, QWidget* button) override;
    void cellViewMoreBtn(const CLXDriveModelPtr& item, QWidget* button) override;

    // ---- View and sort
    void doSwitchView(const CLXActionSender& sender) override;

    // ---- Actions of this list
    void reload(const CLXActionSender& sender = {}) override;
    void download(const CLXActionSender& sender) override;
    void dragCollectionViewOrTableViewToMac(const QVariantMap& info) override;
    void doSureDelete(const CLXActionSender& sender) override;
    bool tableViewValidateDrop(const QMimeData* data) const override { return false; }
    std::shared_ptr<CLXBaseManager> managerForItem(const CLXDriveModelPtr& item) const override;
    void cancleStarRecordsSuccessed(const Notification& notification) override;
    // Downloads the items into the folder, one hand-over per cloud; returns how many went.
    int downloadGroupedByCloud(const QList<CLXDriveModelPtr>& items, const QString& folder);
    void deleteHistorySuccessed(const Notification& notification);
    void deleteHistoryErrored(const Notification& notification);

    // ---- Detail panel (the base's, six rows; the detail action only opens it)
    void showDetailView(const CLXActionSender& sender) override;
    using CLXBaseViewController::showDetailView;
    void configDetailViewWith(const CLXDriveModelPtr& item) override;

    // ---- CLXDetailPage
    void releaseData() override;
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    using CLXBaseViewController::setDisplayDelegate;

    // ---- Rows
    QWidget* viewForRow(QWidget* view, const QModelIndex& index, QWidget* reusable) override;
    void cellCheckButtonClick(QWidget* checkButton, int row) override;
    void itemAction(CLXItemAction action, const CLXDriveModelPtr& item, QWidget* button) override;

    static constexpr int topBarHeightPoints = 48;

public slots:
    void tableViewSortClick(QObject* sender) override;

protected:
    void releasePageData() override;
    int topBarHeight() const override { return topBarHeightPoints; }
    void resizeEvent(QResizeEvent* event) override;
    QList<int> moreMenuEntriesFor(const CLXDriveModel& item) const override;
    void sortByMenuTag(int tag) override;
    int detailRowCount() const override { return 6; }
    // Search hits have no select-all box.
    bool listHasSelectAll() const override { return m_operationType != OperationTypeEnum::Search; }
    void detailShiftChanged() override { placeOwnViews(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Receiver;
    // A removal batch: the entries not reported yet. A success names the entry's
    // history id, a failure its item; both are matched exactly.
    struct HistoryBatch {
        QList<CLXDriveModelPtr> pending;
        int failures = 0;
    };
    // The batch and entry a report is about (empty key: none).
    QString takeReported(const QString& id, bool byHistoryID, CLXDriveModelPtr* entry);

    void buildView();
    void addObservers();
    void placeOwnViews();
    void startLoading();
    void appendRows(const QList<CLXDriveModelPtr>& rows);
    void commonTail();
    void showRowsOrEmpty();
    void setResultLine();
    void doChangeLanguage();
    void sortRowsBy(const std::function<bool(const CLXDriveModel&, const CLXDriveModel&)>& less, bool ascending);
    void finishHistoryBatch(const QString& key);
    void removeRow(const CLXDriveModelPtr& row);

    OperationTypeEnum m_operationType;
    std::shared_ptr<Receiver> m_receiver;
    QString m_searchStr;
    QString m_cloudName;
    FileTypeCode m_searchFileType = FileTypeCode::All;
    SearchDateCode m_searchDateType = SearchDateCode::AnyDate;
    qint64 m_searchStartTime = 0;
    qint64 m_searchEndTime = 0;
    bool m_searchRunning = false;
    bool m_isNoInternetData = false;
    bool m_hasMultipleCloud = false;
    QMap<QString, HistoryBatch> m_historyBatches;

    QWidget* m_topContentView = nullptr;
    QLabel* m_resultLable = nullptr;
    QString m_noDataString;
    QString m_noDataLink;
    QString m_noDataImageName;
    QPointer<CLXPreviewWindowController> m_preview;
    int m_generation = 0;
};
