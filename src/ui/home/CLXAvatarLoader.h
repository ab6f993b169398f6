#pragma once
// Fetches the signed-in user's picture from the address the account server gave:
// only an https address, or http to this machine (the emulator), through the
// request engine without credentials; a reply larger than the cap is dropped, and
// the bytes are decoded on a background queue under the image view's decoding
// limit, then clipped round. The answer comes on the main thread: the round
// picture, or a null image for anything else.

#include <QImage>
#include <QString>

#include <functional>

class QObject;

namespace CLXAvatarLoader {

// The largest picture accepted (bytes on the wire).
constexpr qint64 kMaxBytes = 2 * 1024 * 1024;

// Whether the address may be fetched: https with a host, or http to a loopback host.
bool isFetchable(const QString& address);

// Starts the fetch; `done` runs on the main thread unless `receiver` has gone. An
// address that may not be fetched answers at once with a null image, sending nothing.
void load(const QString& address, QObject* receiver, std::function<void(const QImage& roundPicture)> done);

// The round picture of the bytes; null when they are no picture or it would take
// more than the decoding limit. Any thread.
QImage decodeRound(const QByteArray& bytes);

} // namespace CLXAvatarLoader
