#pragma once
// The Google Photos Library API calls the Google Photos drive sends, one class per
// call. Every call only reads. Pages are asked with "pageSize" and, after the first,
// the reply's token under "pageToken" (the name the service takes).

#include "CloudAPI/BaseDriveAPI.h"

class GooglePhotoBaseAPI : public BaseDriveAPI {
public:
    QString baseUrl() const override;
    QString className() const override { return QStringLiteral("GooglePhotoBaseAPI"); }
};

// GET v1/mediaItems?pageSize=&pageToken=
class GooglePhotoGetAllPhotoListAPI : public GooglePhotoBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("v1/mediaItems"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GooglePhotoGetAllPhotoListAPI"); }
};

// GET v1/albums?pageSize=&pageToken=
class GooglePhotoGetAlbumsListAPI : public GooglePhotoBaseAPI {
public:
    QString requestUrl() const override { return QStringLiteral("v1/albums"); }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GooglePhotoGetAlbumsListAPI"); }
};

// POST v1/mediaItems:search {"pageSize", "albumId", "pageToken"}.
class GooglePhotoGetAlbumsPhotoListAPI : public GooglePhotoBaseAPI {
public:
    void initWithFolderID(const QString& albumID, const QString& accessToken, qint32 limit,
                          const QString& pageToken);
    QString requestUrl() const override { return QStringLiteral("v1/mediaItems:search"); }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    QVariant requestArgument() const override;
    QString className() const override { return QStringLiteral("GooglePhotoGetAlbumsPhotoListAPI"); }
    // A read sent as POST: asking again changes nothing.
    bool isSafeToRepeat() const override { return true; }
};

// GET v1/mediaItems/<id>: the item with a fresh base address.
class GooglePhotoGetPhotoInfo : public GooglePhotoBaseAPI {
public:
    QString requestUrl() const override;
    QString className() const override { return QStringLiteral("GooglePhotoGetPhotoInfo"); }
};
