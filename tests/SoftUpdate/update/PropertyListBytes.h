#pragma once
// Property lists written byte by byte, so that they can hold what no careful writer
// would: NUL characters inside strings and keys.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace plisttest {

// A binary ("bplist00") list of dictionaries and strings.
class BinaryList {
public:
    // A string object: ASCII when every unit is below 0x80, else UTF-16 big-endian.
    int string(const std::u16string& text)
    {
        bool ascii = true;
        for (char16_t unit : text)
            ascii = ascii && unit < 0x80;
        std::string object = header(ascii ? 0x5 : 0x6, text.size());
        for (char16_t unit : text) {
            if (!ascii)
                object.push_back(char(unit >> 8));
            object.push_back(char(unit & 0xFF));
        }
        return add(std::move(object));
    }

    // A date object: seconds since 2001-01-01 UTC as a big-endian double.
    int date(double seconds)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof bits);
        std::string object(1, char(0x33));
        appendBig(object, bits);
        return add(std::move(object));
    }

    int dict(const std::vector<std::pair<int, int>>& items)
    {
        std::string object = header(0xD, items.size());
        for (const auto& item : items)
            object.push_back(char(item.first));
        for (const auto& item : items)
            object.push_back(char(item.second));
        return add(std::move(object));
    }

    // Shorthand: a dictionary of string keys to objects already added.
    int dict(const std::vector<std::pair<std::u16string, int>>& items)
    {
        std::vector<std::pair<int, int>> refs;
        for (const auto& item : items)
            refs.emplace_back(string(item.first), item.second);
        return dict(refs);
    }

    QByteArray bytes(int root) const
    {
        std::string out = "bplist00";
        std::vector<size_t> offsets;
        for (const std::string& object : m_objects) {
            offsets.push_back(out.size());
            out += object;
        }
        const size_t table = out.size();
        for (size_t offset : offsets) {
            out.push_back(char(offset >> 8));
            out.push_back(char(offset & 0xFF));
        }
        std::string trailer(6, '\0');
        trailer.push_back(2);  // offset size
        trailer.push_back(1);  // reference size
        appendBig(trailer, m_objects.size());
        appendBig(trailer, size_t(root));
        appendBig(trailer, table);
        out += trailer;
        return QByteArray(out.data(), qsizetype(out.size()));
    }

private:
    static std::string header(int type, size_t count)
    {
        std::string out;
        if (count < 15) {
            out.push_back(char((type << 4) | int(count)));
        } else {
            out.push_back(char((type << 4) | 0xF));
            out.push_back(char(0x11));  // a two-byte integer follows
            out.push_back(char(count >> 8));
            out.push_back(char(count & 0xFF));
        }
        return out;
    }

    static void appendBig(std::string& out, uint64_t value)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(char((value >> shift) & 0xFF));
    }

    int add(std::string object)
    {
        m_objects.push_back(std::move(object));
        return int(m_objects.size() - 1);
    }

    std::vector<std::string> m_objects;
};

// The update list {"mac": {"update": {"product": {"build", "min", "version"}}}} in
// binary form, with any of its texts chosen by the caller.
inline QByteArray binaryUpdateList(const std::u16string& buildKey, const std::u16string& build,
                                   const std::u16string& version)
{
    BinaryList list;
    const int product = list.dict(std::vector<std::pair<std::u16string, int>>{
        {buildKey, list.string(build)}, {u"min", list.string(u"20180101")}, {u"version", list.string(version)}});
    const int update = list.dict(std::vector<std::pair<std::u16string, int>>{{u"product", product}});
    const int mac = list.dict(std::vector<std::pair<std::u16string, int>>{{u"update", update}});
    const int root = list.dict(std::vector<std::pair<std::u16string, int>>{{u"mac", mac}});
    return list.bytes(root);
}

// The same list as XML text; NUL characters go in as raw bytes.
inline QByteArray xmlUpdateList(const std::string& buildKey, const std::string& build, const std::string& version)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>mac</key>"
                            "<dict><key>update</key><dict><key>product</key><dict><key>" +
                            buildKey + "</key><string>" + build +
                            "</string><key>min</key><string>20180101</string><key>version</key><string>" + version +
                            "</string></dict></dict></dict></dict></plist>\n";
    return QByteArray(xml.data(), qsizetype(xml.size()));
}

} // namespace plisttest
