#pragma once
// The detail panel of the multi-cloud list: six label and value rows beside the
// list. For one item: its type, size and dates (no path, no cloud). With no item:
// a summary of the list, the search that made the hits or the counts and newest
// date of the history or favourites. What the rows hold is worked out by plain
// functions (CLXSearchDetailRows), apart from the widget that shows them.

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/FileTypeCode.h"
#include "hub/SearchDateCode.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class CLXToolBarButton;

// What the summary reads of the list.
struct CLXSearchSummary {
    int mode = 0; // 0 search hits, 1 history, 2 favourites
    QString searchStr;
    FileTypeCode searchFileType = FileTypeCode::All;
    SearchDateCode searchDateType = SearchDateCode::AnyDate;
    qint64 searchStartTime = 0;
    qint64 searchEndTime = 0; // 0 while the search runs
    QList<std::shared_ptr<CLXDriveModel>> rows;
};

struct CLXDetailRow {
    QString labelKey;
    QString value;
};

// The panel's picture, title and visible rows (at most six; the rest are hidden).
struct CLXDetailContent {
    QString imageName; // a bundle image, or empty for the item's own icon
    QImage icon;
    QString title;
    QList<CLXDetailRow> rows;
};

namespace CLXSearchDetailRows {
// "--" for no time, "mm:ss" below an hour, "hh:mm:ss" from an hour on.
QString elapsedText(qint64 start, qint64 end);
CLXDetailContent forItem(const CLXDriveModel& item);
CLXDetailContent forSummary(const CLXSearchSummary& summary);
// The key of a type or date filter's name.
QString fileTypeKey(FileTypeCode type);
QString dateKey(SearchDateCode date);
} // namespace CLXSearchDetailRows

class CLXSearchDetailPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowCount = 6;
    static constexpr int panelWidth = 260;

    explicit CLXSearchDetailPanel(QWidget* parent = nullptr);

    // Slides in (no toggle: an open panel stays as it is).
    void open(const std::shared_ptr<CLXDriveModel>& item);
    bool isShow() const { return m_isShow; }
    // Fills the rows for the item, or the summary without one.
    void fill(const std::shared_ptr<CLXDriveModel>& item, const CLXSearchSummary& summary);
    std::shared_ptr<CLXDriveModel> shownItem() const { return m_item; }
    // The page's rectangle and its top bar's height.
    void placeIn(const QRect& page, int top);

    QLabel* detailTitle() const { return m_detailTitle; }
    QLabel* detailImageView() const { return m_detailImageView; }
    QLabel* detailLabel(int i) const { return m_labels.value(i - 1); }
    QLabel* detailContent(int i) const { return m_values.value(i - 1); }
    CLXToolBarButton* closeDetailBtn() const { return m_closeDetailBtn; }

public slots:
    // Slides out; the close button's action.
    void hideFileDetailView();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutRows();

    bool m_isShow = false;
    std::shared_ptr<CLXDriveModel> m_item;
    QLabel* m_detailImageView = nullptr;
    QLabel* m_detailTitle = nullptr;
    CLXToolBarButton* m_closeDetailBtn = nullptr;
    QList<QLabel*> m_labels;
    QList<QLabel*> m_values;
};
