#include "providers/onedrive/QuickXorHash.h"

void QuickXorHash::addData(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = size_t(bytes.size());
    size_t slot = size_t(m_length % m_slots.size());
    for (size_t i = 0; i < size; ++i) {
        m_slots[slot] ^= data[i];
        if (++slot == m_slots.size())
            slot = 0;
    }
    m_length += size;
}

QByteArray QuickXorHash::result() const
{
    std::array<uint8_t, 20> reg{};
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        const size_t bit = (slot * 11) % 160;
        const size_t at = bit / 8;
        const unsigned shift = unsigned(bit % 8);
        reg[at] ^= uint8_t(m_slots[slot] << shift);
        if (shift != 0)
            reg[(at + 1) % reg.size()] ^= uint8_t(m_slots[slot] >> (8 - shift));
    }
    for (size_t i = 0; i < 8; ++i)
        reg[12 + i] ^= uint8_t(m_length >> (8 * i));
    return QByteArray(reinterpret_cast<const char*>(reg.data()), qsizetype(reg.size()));
}
