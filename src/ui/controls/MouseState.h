#pragma once
// The mouse state every self-drawn control keeps: four ASCII letters packed into
// 32 bits, the first letter in the most significant byte. 0 (before the first
// event) draws like Exited.

#include <QString>

#include <cstdint>

enum class MouseState : std::uint32_t {
    None = 0,
    Entered = 0x6d736574, // 'mset'
    Down = 0x6d73646e,    // 'msdn'
    Up = 0x6d737570,      // 'msup'
    Exited = 0x6d736f74,  // 'msot'
};

// The four letters ("mset"), or "0" for None; for logs, tests and the gallery.
inline QString mouseStateCode(MouseState state)
{
    const auto v = static_cast<std::uint32_t>(state);
    if (v == 0)
        return QStringLiteral("0");
    QString code;
    for (int shift = 24; shift >= 0; shift -= 8)
        code += QChar(static_cast<char16_t>((v >> shift) & 0xff));
    return code;
}
