#include "ui/search/CLXSearchDetailRows.h"

#include "core/LocalizedText.h"
#include "core/StringHelper.h"

#include <algorithm>

namespace CLXSearchDetailRows {

QString elapsedText(qint64 start, qint64 end)
{
    const qint64 d = end - start;
    if (end <= 0 || d <= 0)
        return QStringLiteral("--");
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (d <= 3599)
        return two(d / 60) + QLatin1Char(':') + two(d % 60);
    return two(d / 3600) + QLatin1Char(':') + two((d % 3600) / 60) + QLatin1Char(':') + two(d % 60);
}

QString fileTypeKey(FileTypeCode type)
{
    switch (type) {
    case FileTypeCode::All: return QStringLiteral("SearchControl_Type1");
    case FileTypeCode::Video: return QStringLiteral("SearchControl_Type2");
    case FileTypeCode::Document: return QStringLiteral("SearchControl_Type3");
    case FileTypeCode::Image: return QStringLiteral("SearchControl_Type4");
    case FileTypeCode::Folder: return QStringLiteral("SearchControl_Type5");
    case FileTypeCode::Audio: return QStringLiteral("SearchControl_Type6");
    default: return {};
    }
}

QString dateKey(SearchDateCode date)
{
    switch (date) {
    case SearchDateCode::AnyDate: return QStringLiteral("SearchControl_Time1");
    case SearchDateCode::Today: return QStringLiteral("SearchControl_Time2");
    case SearchDateCode::Yesterday: return QStringLiteral("SearchControl_Time3");
    case SearchDateCode::Within7Days: return QStringLiteral("SearchControl_Time4");
    case SearchDateCode::Within30Days: return QStringLiteral("SearchControl_Time5");
    }
    return {};
}

namespace {

QString orDashes(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("--") : text;
}

QString localizedOrEmpty(const QString& key)
{
    return key.isEmpty() ? QString() : LocalizedText(key);
}

} // namespace

CLXDetailContent forItem(const CLXDriveModel& item, bool searchHit)
{
    CLXDetailContent c;
    c.icon = item.iConimage();
    c.title = item.fileName();
    const qint64 size = searchHit ? item.fileSize() : item.sreachSize();
    c.rows = {
        {QStringLiteral("DetailView_Information_Detail6"), orDashes(item.extension())},
        {QStringLiteral("List_Header_Name_2"),
         size == 0 ? QStringLiteral("--") : StringHelper::getFileSizeString(size, 2)},
        {QStringLiteral("DetailView_Information_CreateTime"), orDashes(item.createdDateString())},
        {QStringLiteral("DetailView_Information_ModifyTime"), orDashes(item.lastModifiedDateString())},
    };
    return c;
}

CLXDetailContent forSummary(const CLXSearchSummary& s)
{
    CLXDetailContent c;
    const auto& rows = s.rows;
    if (s.mode == 0) {
        c.imageName = QStringLiteral("other_search");
        c.title = LocalizedText(QStringLiteral("DetailView_Information_Search"));
        int files = 0;
        for (const auto& r : rows)
            files += r && !r->isFolder() ? 1 : 0;
        c.rows = {
            {QStringLiteral("DetailView_Information_Detail5"), orDashes(s.searchStr)},
            {QStringLiteral("SearchControl_Type"), localizedOrEmpty(fileTypeKey(s.searchFileType))},
            {QStringLiteral("DetailView_Information_Detail7"), localizedOrEmpty(dateKey(s.searchDateType))},
            {QStringLiteral("DetailView_Information_Detail8"), elapsedText(s.searchStartTime, s.searchEndTime)},
            {QStringLiteral("DetailView_Information_Detail1"), QString::number(rows.size())},
            {QStringLiteral("DetailView_Information_Detail3"), QString::number(files)},
        };
        return c;
    }
    const bool history = s.mode == 1;
    c.imageName = history ? QStringLiteral("other_history") : QStringLiteral("other_star");
    c.title = LocalizedText(history ? QStringLiteral("DetailView_Information_History")
                                    : QStringLiteral("DetailView_Information_Favorite"));
    int folders = 0;
    QString newest;
    for (const auto& r : rows) {
        if (!r)
            continue;
        folders += r->fileTypeEnum() == FileTypeCode::Folder ? 1 : 0;
        newest = std::max(newest, r->createdDateString());
    }
    c.rows = {
        {QStringLiteral("DetailView_Information_Detail1"), QString::number(rows.size())},
        {QStringLiteral("DetailView_Information_Detail2"), QString::number(folders)},
        {QStringLiteral("DetailView_Information_Detail3"), QString::number(rows.size() - folders)},
        {QStringLiteral("DetailView_Information_Detail4"), rows.isEmpty() ? QStringLiteral("--") : orDashes(newest)},
    };
    return c;
}

} // namespace CLXSearchDetailRows
