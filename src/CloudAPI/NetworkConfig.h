#pragma once
// Engine-wide settings the request agent reads, and the small routines the engine shares.

#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>
#include <vector>

class BaseRequest;
struct HTTPURLResponse;

class UrlFilter {
public:
    virtual ~UrlFilter() = default;
    virtual QString filterUrl(const QString& originUrl, const BaseRequest& request) = 0;
};

class CacheDirPathFilter {
public:
    virtual ~CacheDirPathFilter() = default;
    virtual QString filterCacheDirPath(const QString& originPath, const BaseRequest& request) = 0;
};

class NetworkConfig {
public:
    static NetworkConfig& sharedConfig();

    std::vector<std::shared_ptr<UrlFilter>> urlFilters() const;
    void addUrlFilter(const std::shared_ptr<UrlFilter>& filter);
    void clearUrlFilter();
    std::vector<std::shared_ptr<CacheDirPathFilter>> cacheDirPathFilters() const;
    void addCacheDirPathFilter(const std::shared_ptr<CacheDirPathFilter>& filter);
    void clearCacheDirPathFilter();

    QString baseUrl() const;
    void setBaseUrl(const QString& url);
    QString cdnUrl() const;
    void setCdnUrl(const QString& url);
    bool debugLogEnabled() const;
    void setDebugLogEnabled(bool enabled);

    QString description() const;

private:
    NetworkConfig() = default;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<UrlFilter>> m_urlFilters;
    std::vector<std::shared_ptr<CacheDirPathFilter>> m_cacheDirPathFilters;
    QString m_baseUrl;
    QString m_cdnUrl;
    bool m_debugLogEnabled = false;
};

namespace NetworkUtils {

// A template names kinds by example values: {"id": QString(), "size": 0} accepts a
// map whose "id" is text and whose "size" is a number (or null).
bool validateJSON(const QVariant& json, const QVariant& validator);
// 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
QString md5StringFromString(const QString& text);
QString appVersionString();
// The IANA name of the reply's charset when the platform knows it, else "UTF-8".
QString stringEncodingWithResponse(const HTTPURLResponse& response);

} // namespace NetworkUtils
