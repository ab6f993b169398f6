#include "SoftUpdate/PropertyListReader.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist++.h>

#include <cstdlib>

// The C++ wrapper of the installed libplist cannot read arrays out of a parsed list
// (its Array wrapper stays empty and leaks its items), so the list is read through the
// library's C interface.

namespace PropertyListReader {
namespace {

struct Api {
    decltype(&::plist_from_memory) fromMemory = nullptr;
    decltype(&::plist_free) freeNode = nullptr;
    decltype(&::plist_get_node_type) nodeType = nullptr;
    decltype(&::plist_dict_new_iter) dictNewIter = nullptr;
    decltype(&::plist_dict_next_item) dictNextItem = nullptr;
    decltype(&::plist_array_get_size) arraySize = nullptr;
    decltype(&::plist_array_get_item) arrayItem = nullptr;
    decltype(&::plist_get_string_val) stringValue = nullptr;
    decltype(&::plist_get_bool_val) boolValue = nullptr;
    decltype(&::plist_get_uint_val) uintValue = nullptr;
    decltype(&::plist_get_real_val) realValue = nullptr;
    decltype(&::plist_get_data_val) dataValue = nullptr;
    decltype(&::plist_get_date_val) dateValue = nullptr;

    bool complete() const
    {
        return fromMemory && freeNode && nodeType && dictNewIter && dictNextItem && arraySize && arrayItem &&
               stringValue && boolValue && uintValue && realValue && dataValue && dateValue;
    }
};

const Api& api()
{
    static const Api instance = [] {
        Api c;
        c.fromMemory = &::plist_from_memory;
        c.freeNode = &::plist_free;
        c.nodeType = &::plist_get_node_type;
        c.dictNewIter = &::plist_dict_new_iter;
        c.dictNextItem = &::plist_dict_next_item;
        c.arraySize = &::plist_array_get_size;
        c.arrayItem = &::plist_array_get_item;
        c.stringValue = &::plist_get_string_val;
        c.boolValue = &::plist_get_bool_val;
        c.uintValue = &::plist_get_uint_val;
        c.realValue = &::plist_get_real_val;
        c.dataValue = &::plist_get_data_val;
        c.dateValue = &::plist_get_date_val;
        return c;
    }();
    return instance;
}

// Lists nested deeper than any real one are cut off rather than followed.
constexpr int kMaximumDepth = 64;

QVariant convert(const Api& c, plist_t node, int depth)
{
    if (!node || depth > kMaximumDepth)
        return {};
    switch (c.nodeType(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        c.dictNewIter(node, &iter);
        if (!iter)
            return map;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            c.dictNextItem(node, iter, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            if (key)
                map.insert(QString::fromUtf8(key), convert(c, value, depth + 1));
            std::free(key);
        }
        std::free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = c.arraySize(node);
        for (uint32_t i = 0; i < size; ++i)
            list.append(convert(c, c.arrayItem(node, i), depth + 1));
        return list;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        c.stringValue(node, &text);
        const QString value = text ? QString::fromUtf8(text) : QString("");
        std::free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        c.boolValue(node, &flag);
        return bool(flag);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        c.uintValue(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        c.realValue(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        c.dataValue(node, &bytes, &length);
        const QByteArray value(bytes, bytes ? qsizetype(length) : 0);
        std::free(bytes);
        return value;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micro = 0;
        c.dateValue(node, &seconds, &micro);
        // Property-list dates count from 2001-01-01 UTC.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        return epoch.addMSecs(qint64(seconds) * 1000 + micro / 1000);
    }
    default:
        return {};
    }
}

} // namespace

QVariant read(const QByteArray& data)
{
    const Api& c = api();
    if (!c.complete() || data.isEmpty() || data.size() > qsizetype(UINT32_MAX))
        return {};
    plist_t root = nullptr;
    c.fromMemory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return {};
    QVariant value = convert(c, root, 0);
    c.freeNode(root);
    return value;
}

} // namespace PropertyListReader
