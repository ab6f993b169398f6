#pragma once
// A request with an on-disk reply cache. The cache is present in shape only: its
// lifetime is -1 seconds, so every load fails at the lifetime check, every request
// goes to the network and no reply is ever written.

#include "CloudAPI/BaseRequest.h"

#include <QDateTime>

// The record kept beside a cached reply.
struct CacheMetadata {
    qint64 version = 0;
    QString sensitiveDataString;
    quint64 stringEncoding = 0;
    QDateTime creationDate;
    QString appVersionString;
};

class CachedRequest : public BaseRequest {
public:
    CachedRequest();
    ~CachedRequest() override;

    bool ignoreCache() const { return m_ignoreCache; }
    void setIgnoreCache(bool ignore) { m_ignoreCache = ignore; }
    bool isDataFromCache() const { return m_dataFromCache; }

    // A cached value wins over the network's; the cache fields are cleared on every
    // start and never loaded, so callers get the network values.
    QByteArray responseData() const override;
    QString responseString() const override;
    QVariant responseObject() const override;
    QVariant responseJSONObject() const override;

    virtual qint64 cacheTimeInSeconds() const { return -1; }
    virtual qint64 cacheVersion() const { return 0; }
    virtual QVariant cacheSensitiveData() const { return {}; }
    virtual bool writeCacheAsynchronously() const { return true; }

    void start() override;
    void startWithoutCache();
    // False with an error in RequestCacheErrorDomain when the cache cannot be used.
    bool loadCacheWithError(std::optional<TransportError>* error);

private:
    bool m_ignoreCache = false;
    bool m_dataFromCache = false;
    QByteArray m_cacheData;
    QString m_cacheString;
    QVariant m_cacheJSON;
    QByteArray m_cacheXML;
    std::optional<CacheMetadata> m_cacheMetadata;
};
