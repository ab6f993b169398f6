#include "CloudAPI/NetworkConfig.h"

#include "CloudAPI/BaseRequest.h"
#include "core/VariantShape.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#ifndef NUBELINK_VERSION
#define NUBELINK_VERSION "1.0.0"
#endif

NetworkConfig& NetworkConfig::sharedConfig()
{
    static NetworkConfig config;
    return config;
}

std::vector<std::shared_ptr<UrlFilter>> NetworkConfig::urlFilters() const
{
    std::lock_guard lock(m_mutex);
    return m_urlFilters;
}

void NetworkConfig::addUrlFilter(const std::shared_ptr<UrlFilter>& filter)
{
    std::lock_guard lock(m_mutex);
    if (filter)
        m_urlFilters.push_back(filter);
}

void NetworkConfig::clearUrlFilter()
{
    std::lock_guard lock(m_mutex);
    m_urlFilters.clear();
}

std::vector<std::shared_ptr<CacheDirPathFilter>> NetworkConfig::cacheDirPathFilters() const
{
    std::lock_guard lock(m_mutex);
    return m_cacheDirPathFilters;
}

void NetworkConfig::addCacheDirPathFilter(const std::shared_ptr<CacheDirPathFilter>& filter)
{
    std::lock_guard lock(m_mutex);
    if (filter)
        m_cacheDirPathFilters.push_back(filter);
}

void NetworkConfig::clearCacheDirPathFilter()
{
    std::lock_guard lock(m_mutex);
    m_cacheDirPathFilters.clear();
}

QString NetworkConfig::baseUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_baseUrl;
}

void NetworkConfig::setBaseUrl(const QString& url)
{
    std::lock_guard lock(m_mutex);
    m_baseUrl = url;
}

QString NetworkConfig::cdnUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_cdnUrl;
}

void NetworkConfig::setCdnUrl(const QString& url)
{
    std::lock_guard lock(m_mutex);
    m_cdnUrl = url;
}

bool NetworkConfig::debugLogEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_debugLogEnabled;
}

void NetworkConfig::setDebugLogEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_debugLogEnabled = enabled;
}

QString NetworkConfig::description() const
{
    return QStringLiteral("<NetworkConfig: %1>{ baseURL: %2 } { cdnURL: %3 }")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)), baseUrl(), cdnUrl());
}

namespace NetworkUtils {

namespace {

using VariantShape::isList;
using VariantShape::isMap;
using VariantShape::isNull;

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool sameKind(const QVariant& value, const QVariant& validator)
{
    if (isNumber(validator))
        return isNumber(value);
    return value.metaType() == validator.metaType();
}

} // namespace

bool validateJSON(const QVariant& json, const QVariant& validator)
{
    if (isMap(json) && isMap(validator)) {
        const QVariantMap value = json.toMap();
        const QVariantMap templ = validator.toMap();
        for (auto it = templ.begin(); it != templ.end(); ++it) {
            if (!value.contains(it.key()))
                return false;
            const QVariant entry = value.value(it.key());
            if (isMap(entry) || isList(entry)) {
                if (!validateJSON(entry, it.value()))
                    return false;
            } else if (!isNull(entry) && !sameKind(entry, it.value())) {
                return false;
            }
        }
        return true;
    }
    if (isList(json) && isList(validator)) {
        const QVariantList templ = validator.toList();
        if (templ.isEmpty())
            return true;
        for (const QVariant& element : json.toList()) {
            if (!validateJSON(element, templ.first()))
                return false;
        }
        return true;
    }
    return sameKind(json, validator);
}

QString md5StringFromString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString appVersionString()
{
    return QStringLiteral(NUBELINK_VERSION);
}

QString stringEncodingWithResponse(const HTTPURLResponse& response)
{
    if (!response.textEncodingName.isEmpty()) {
        const QStringDecoder decoder(response.textEncodingName.toLatin1().constData());
        if (decoder.isValid())
            return response.textEncodingName;
    }
    return QStringLiteral("UTF-8");
}

} // namespace NetworkUtils
