#pragma once
// Microsoft's QuickXorHash, the digest OneDrive gives every file ("quickXorHash"): a
// 160-bit register into which byte k of the content is XORed at bit (11 * k) mod 160,
// wrapping round its end; written little-endian, with the content's length (64 bits,
// little-endian) XORed into its last eight bytes; shown in Base64.

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

class QuickXorHash {
public:
    void addData(QByteArrayView bytes);
    // The 20 bytes of the digest; more data may follow.
    QByteArray result() const;
    QByteArray base64() const { return result().toBase64(); }

private:
    // Bytes 160 apart land on the same bits: each slot holds the XOR of the bytes whose
    // position leaves that remainder, and the slots are folded into the register at the end.
    std::array<uint8_t, 160> m_slots{};
    uint64_t m_length = 0;
};
