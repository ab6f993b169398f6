#pragma once
// Searches file names in one linked cloud or in all of them, filters the hits by
// type and date, and says when the last cloud has answered. The managers search;
// this object pages through them. For a chosen hit it also walks the parents up to
// the root to build the hit's path.
//
// Every search (and every path walk) has its own generation: a page that belongs to
// an earlier search is dropped, never counted into the current one. The name goes to
// the managers as it was typed; escaping it for a query language is the provider's.
//
// Main thread.

#include "core/FileTypeCode.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXSearchDelegate.h"
#include "hub/SearchDateCode.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class CLXSearchManager : public std::enable_shared_from_this<CLXSearchManager> {
public:
    static CLXSearchManager& singleton();

    // Starts a search: over every Google Drive, OneDrive, Dropbox, Box and pCloud
    // manager of the hub when the drive id is empty, else over that drive's manager.
    void searchName(const QString& name, const QString& cloudDriveID, FileTypeCode fileType, SearchDateCode date);
    // A page of the current search, from `manager`.
    void loadDriveComplete(const CLXDriveModelList& rows, const QVariant& nextPageToken,
                           const std::shared_ptr<CLXBaseManager>& manager);
    // A page of the current search failed or came back empty.
    void loadDriveDataFail();

    static bool isWithinTimeRange(SearchDateCode code, const QDateTime& date);
    // Calendar days from one date's day to the other's, in the user's time zone.
    static qint64 getDaysFrom(const QDateTime& from, const QDateTime& to);

    // Starts the path walk of a hit.
    void getFolderInfoFileID(const QString& fileID, const std::shared_ptr<CLXBaseManager>& manager, bool isFolder);
    void getFolderComplete(const QVariantList& list);
    void getFolderFail();

    std::shared_ptr<CLXSearchDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<CLXSearchDelegate>& delegate) { m_delegate = delegate; }
    bool isCancel() const { return m_isCancel; }
    void setIsCancel(bool value) { m_isCancel = value; }

    QString searchName() const { return m_searchName; }
    FileTypeCode fileTypeEnum() const { return m_fileTypeEnum; }
    SearchDateCode dateTypeEntum() const { return m_dateTypeEntum; }
    const CLXDriveModelList& pathAry() const { return m_pathAry; }
    qint32 allSearch() const { return m_allSearch; }

    CLXSearchManager();
    ~CLXSearchManager();
    CLXSearchManager(const CLXSearchManager&) = delete;
    CLXSearchManager& operator=(const CLXSearchManager&) = delete;

private:
    class Receiver;
    // Whether the hit passes the date and type filters.
    bool passes(const CLXDriveModel& row) const;
    void askPage(const std::shared_ptr<CLXBaseManager>& manager, const QString& token);
    void pageArrived(quint64 generation, const CLXDriveModelList& rows, const QVariant& nextPageToken,
                     const std::shared_ptr<CLXBaseManager>& manager);
    void pageFailed(quint64 generation);
    void walkStepArrived(quint64 generation, const QVariantList& list);
    void walkStepFailed(quint64 generation);

    QString m_searchName;
    FileTypeCode m_fileTypeEnum = FileTypeCode::All;
    SearchDateCode m_dateTypeEntum = SearchDateCode::AnyDate;
    std::weak_ptr<CLXSearchDelegate> m_delegate;
    bool m_isCancel = false;
    std::weak_ptr<CLXBaseManager> m_baseManager;
    CLXDriveModelList m_pathAry;
    qint32 m_allSearch = 0;

    quint64 m_searchGeneration = 0;
    quint64 m_walkGeneration = 0;
    std::shared_ptr<Receiver> m_searchReceiver;
    std::shared_ptr<Receiver> m_walkReceiver;
};
