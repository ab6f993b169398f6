#pragma once
// Reads a property list (XML or binary) into Qt values: dictionaries become QVariantMap,
// arrays QVariantList, strings QString, booleans bool, integers qint64/quint64, reals
// double, data QByteArray, dates QDateTime (UTC). A date the library cannot represent
// reads as an invalid QVariant.

#include <QByteArray>
#include <QVariant>

namespace PropertyListReader {

// The root value; an invalid QVariant when the bytes are not a property list, and
// when any string or key in them holds a NUL character.
QVariant read(const QByteArray& data);

} // namespace PropertyListReader
