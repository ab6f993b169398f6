#pragma once
// What the multi-cloud list's detail panel (the pages' CLXFileDetailView with six
// rows) shows. For one item: its type, size and dates (no path, no cloud). With no
// item: a summary of the list, the search that made the hits or the counts and
// newest date of the history or favourites.

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/FileTypeCode.h"
#include "hub/SearchDateCode.h"

#include <QImage>
#include <QList>

#include <memory>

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
// A search hit's size is its fileSize (hits carry no sreachSize); other rows' sreachSize.
CLXDetailContent forItem(const CLXDriveModel& item, bool searchHit = false);
CLXDetailContent forSummary(const CLXSearchSummary& summary);
// The key of a type or date filter's name.
QString fileTypeKey(FileTypeCode type);
QString dateKey(SearchDateCode date);
} // namespace CLXSearchDetailRows
