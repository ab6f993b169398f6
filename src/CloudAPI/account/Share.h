#pragma once
// The account server's share links: lists a page at a time, creates links, changes a
// link's settings, removes links and e-mails a link. Every call sends its requests at
// once, all of one call in one batch, and reports one outcome (batch reporting).
//
// Create records (share settings): "itemIDOrPath", "isFolder", "maxDownload" (a
// whole number, 0 for no limit), "shareExpireAt" (empty for no expiry),
// "isPublicShare", ["albumID"]. Change records: "collectionOrShareID", "maxDownload",
// ["shareExpireAt"] (left out: the expiry stays as it is), "isPublicShare", "isResetPassword",
// ["albumID"]. Remove records:
// {"collectionOrShareID"}.

#include "CloudAPI/account/AccountContentClient.h"

#include <QStringList>

class Share : public AccountContentClient {
public:
    // The most addresses one e-mail share may name.
    static constexpr qsizetype kMaxEmailRecipients = 10;

    void getListWithPageLimit(qint32 limit, qint32 pageIndex, DriveAPICallback success,
                              DriveAPICallback fail) override;
    // `drive`'s id goes into the path. Sends the usage events of creating a link.
    void addShare(const std::shared_ptr<BaseDrive>& drive, const QVariantList& idOrPathArray,
                  DriveAPICallback success, DriveAPICallback fail) override;
    void modifyShare(const QVariantList& records, DriveAPICallback success, DriveAPICallback fail) override;
    void deleteCollectionOrShareID(const QVariantList& records, DriveAPICallback success,
                                   DriveAPICallback fail) override;
    // More than kMaxEmailRecipients addresses are refused: `fail` gets code 16 and an
    // error text, and nothing is sent (a silent cut would mail only some of them).
    void sendEmailShare(const QString& shareID, const QStringList& emailAry, DriveAPICallback success,
                        DriveAPICallback fail);

    // Removal requests: the delegate hears {"deleteItem": share id, "type": "delete"}.
    void batchRequestFinished(const std::shared_ptr<BaseRequest>& request) override;
    void batchRequestFailed(const std::shared_ptr<BaseRequest>& request) override;

    // The refusal text of a too long recipient list.
    static QString tooManyRecipientsMessage();
};
