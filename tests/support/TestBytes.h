#pragma once
// Reproducible file contents for transfer tests.

#include <QRandomGenerator>

#include <string>

// `size` bytes drawn from a generator seeded with `seed`: the same seed, the same bytes.
inline std::string randomBytes(size_t size, quint32 seed)
{
    QRandomGenerator generator(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}
