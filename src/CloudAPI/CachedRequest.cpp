/*
 * Answers reply getters from cached fields when one is set and otherwise from the base request. In
 * practice, start always reaches the network. A load fails either at the negative-lifetime check
 * or at the missing-metadata step, so the cache fields are cleared and BaseRequest::start runs.
 */
#include "CloudAPI/CachedRequest.h"

CachedRequest::CachedRequest() = default;
CachedRequest::~CachedRequest() = default;

QByteArray CachedRequest::responseData() const
{
    return m_cacheData.isNull() ? BaseRequest::responseData() : m_cacheData;
}

QString CachedRequest::responseString() const
{
    return m_cacheString.isNull() ? BaseRequest::responseString() : m_cacheString;
}

// The order of checks sets precedence: parsed JSON first, then the XML bytes, then raw cached
// bytes, and only then the base request's object.
QVariant CachedRequest::responseObject() const
{
    if (m_cacheJSON.isValid())
        return m_cacheJSON;
    if (!m_cacheXML.isNull())
        return m_cacheXML;
    if (!m_cacheData.isNull())
        return m_cacheData;
    return BaseRequest::responseObject();
}

QVariant CachedRequest::responseJSONObject() const
{
    return m_cacheJSON.isValid() ? m_cacheJSON : BaseRequest::responseJSONObject();
}

void CachedRequest::start()
{
    // The cache is skipped outright when ignoring it is asked for or a resumable download path is
    // set. The load is given nullptr, so its error is dropped.
    if (m_ignoreCache || !resumableDownloadPath().isEmpty() || !loadCacheWithError(nullptr)) {
        startWithoutCache();
        return;
    }
    // Unreachable while the lifetime stays negative: the load above always fails.
    startWithoutCache();
}

void CachedRequest::startWithoutCache()
{
    // The getters prefer any non-null cache field, so clearing them here keeps a previous run's
    // values from shadowing the new network reply.
    m_cacheData = QByteArray();
    m_cacheXML = QByteArray();
    m_cacheJSON = QVariant();
    m_cacheString = QString();
    m_cacheMetadata.reset();
    m_dataFromCache = false;
    BaseRequest::start();
}

bool CachedRequest::loadCacheWithError(std::optional<TransportError>* error)
{
    // A negative lifetime fails with code -5 before any metadata is looked at.
    if (cacheTimeInSeconds() < 0) {
        if (error)
            *error = TransportError(TransportError::RequestCacheErrorDomain, -5, QStringLiteral("Invalid cache time"));
        return false;
    }
    // No metadata is ever written, so there is never a cache to read.
    if (error)
        *error = TransportError(TransportError::RequestCacheErrorDomain, -6,
                                QStringLiteral("Invalid metadata. Cache may not exist"));
    return false;
}
