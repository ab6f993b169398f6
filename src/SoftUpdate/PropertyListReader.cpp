#include "SoftUpdate/PropertyListReader.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist++.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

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
    decltype(&::plist_get_string_ptr) stringPointer = nullptr;
    decltype(&::plist_get_bool_val) boolValue = nullptr;
    decltype(&::plist_get_uint_val) uintValue = nullptr;
    decltype(&::plist_get_real_val) realValue = nullptr;
    decltype(&::plist_get_data_val) dataValue = nullptr;
    decltype(&::plist_get_date_val) dateValue = nullptr;

    bool complete() const
    {
        return fromMemory && freeNode && nodeType && dictNewIter && dictNextItem && arraySize && arrayItem &&
               stringPointer && boolValue && uintValue && realValue && dataValue && dateValue;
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
        c.stringPointer = &::plist_get_string_ptr;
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

// ---- NUL characters
// The library's key getter (and its string getter) stop the whole program on text
// that holds a NUL, and its binary reader silently cuts ASCII text at one. Such a
// list is refused before the library parses it.

quint64 bigEndian(const char* bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes[i]);
    return value;
}

// True when a string object of the binary list holds a NUL, or when the object
// table cannot be walked (the list is then refused as well).
bool binaryListHoldsNul(const QByteArray& data)
{
    constexpr qsizetype kHeader = 8;
    constexpr qsizetype kTrailer = 32;
    const qsizetype size = data.size();
    if (size < kHeader + kTrailer)
        return true;
    const char* bytes = data.constData();
    const char* trailer = bytes + size - kTrailer;
    const int offsetSize = uchar(trailer[6]);
    const quint64 objectCount = bigEndian(trailer + 8, 8);
    const quint64 tableOffset = bigEndian(trailer + 24, 8);
    const quint64 end = quint64(size - kTrailer);
    if (offsetSize < 1 || offsetSize > 8 || tableOffset < quint64(kHeader) || tableOffset >= end ||
        objectCount > (end - tableOffset) / quint64(offsetSize))
        return true;

    for (quint64 i = 0; i < objectCount; ++i) {
        const quint64 offset = bigEndian(bytes + tableOffset + i * quint64(offsetSize), offsetSize);
        if (offset < quint64(kHeader) || offset >= tableOffset)
            return true;
        const uchar marker = uchar(bytes[offset]);
        const int type = marker >> 4;
        // 0x5 ASCII, 0x6 UTF-16 big-endian, 0x7 UTF-8.
        if (type < 5 || type > 7)
            continue;
        quint64 count = marker & 0x0F;
        quint64 position = offset + 1;
        if (count == 0x0F) {
            if (position >= tableOffset)
                return true;
            const uchar lengthMarker = uchar(bytes[position]);
            const int lengthSize = 1 << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 1 || lengthSize > 8 || position + 1 + quint64(lengthSize) > tableOffset)
                return true;
            count = bigEndian(bytes + position + 1, lengthSize);
            position += 1 + quint64(lengthSize);
        }
        const quint64 unit = type == 6 ? 2 : 1;
        if (count > (tableOffset - position) / unit)
            return true;
        const char* text = bytes + position;
        if (unit == 1) {
            if (std::memchr(text, 0, size_t(count)))
                return true;
        } else {
            for (quint64 k = 0; k < count; ++k) {
                if (text[2 * k] == 0 && text[2 * k + 1] == 0)
                    return true;
            }
        }
    }
    return false;
}

bool holdsNul(const QByteArray& data)
{
    if (data.startsWith("bplist00"))
        return binaryListHoldsNul(data);
    // XML admits no NUL character at all, not even as a character reference.
    return data.contains('\0');
}

// ---- Dates
// The library keeps a date's seconds in 32 bits: a date outside about 1932-2069 comes
// back as one of the two limits, never as itself.
bool dateOutOfRange(int32_t seconds)
{
    return seconds == std::numeric_limits<int32_t>::min() || seconds == std::numeric_limits<int32_t>::max();
}

QVariant convert(const Api& c, plist_t node, int depth, bool& refused)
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
                map.insert(QString::fromUtf8(key), convert(c, value, depth + 1, refused));
            std::free(key);
        }
        std::free(iter);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = c.arraySize(node);
        for (uint32_t i = 0; i < size; ++i)
            list.append(convert(c, c.arrayItem(node, i), depth + 1, refused));
        return list;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = c.stringPointer(node, &length);
        if (!text)
            return QString("");
        if (length > uint64_t(std::numeric_limits<qsizetype>::max()) || std::memchr(text, 0, size_t(length))) {
            refused = true;
            return {};
        }
        return QString::fromUtf8(text, qsizetype(length));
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
        if (dateOutOfRange(seconds))
            return {};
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
    if (!c.complete() || data.isEmpty() || data.size() > qsizetype(UINT32_MAX) || holdsNul(data))
        return {};
    plist_t root = nullptr;
    c.fromMemory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return {};
    bool refused = false;
    QVariant value = convert(c, root, 0, refused);
    c.freeNode(root);
    return refused ? QVariant() : value;
}

} // namespace PropertyListReader
