#include "ui/home/CLXAvatarLoader.h"

#include "CloudAPI/BaseRequest.h"
#include "core/TempHelper.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXIKimageView.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include <atomic>

namespace {

// A plain GET of the picture: no authorisation, no extra header fields.
class AvatarRequest : public BaseRequest {
public:
    explicit AvatarRequest(QString address) : m_address(std::move(address)) {}
    QString requestUrl() const override { return m_address; }
    ResponseSerializerType responseSerializerType() const override { return ResponseSerializerType::HTTP; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    double requestTimeoutInterval() const override { return 30; }

private:
    QString m_address;
};

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

namespace CLXAvatarLoader {

bool isFetchable(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QImage decodeRound(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const int limitMB = CLXIKimageView::decodingLimitMegabytes();
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(limitMB) * 1024 * 1024)
        return {};
    reader.setAllocationLimit(limitMB);
    const QImage picture = reader.read();
    return picture.isNull() ? QImage() : TempHelper::cutImageWithImage(picture);
}

void load(const QString& address, QObject* receiver, std::function<void(const QImage&)> done)
{
    QPointer<QObject> target(receiver);
    auto answer = [target, done](const QImage& picture) {
        if (target && done)
            done(picture);
    };
    if (!isFetchable(address)) {
        answer({});
        return;
    }
    auto request = std::make_shared<AvatarRequest>(address);
    // A reply that says or shows it is larger than the cap is stopped on the main thread.
    auto stopping = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<BaseRequest> weak = request;
    request->setResumableDownloadProgressBlock([weak, stopping](RequestProgress& progress) {
        const bool tooLarge = progress.totalUnitCount > kMaxBytes || progress.completedUnitCount > kMaxBytes;
        if (!tooLarge || stopping->exchange(true))
            return;
        Dispatch::dispatchMain([weak] {
            if (auto running = weak.lock())
                running->stop();
        });
    });
    request->startWithCompletionBlockWithSuccess(
        [answer](const std::shared_ptr<BaseRequest>& finished) {
            const QByteArray bytes = finished->responseData();
            if (finished->responseStatusCode() != 200 || bytes.size() > kMaxBytes) {
                answer({});
                return;
            }
            Dispatch::dispatchGlobal([answer, bytes] {
                const QImage round = decodeRound(bytes);
                Dispatch::dispatchMain([answer, round] { answer(round); });
            });
        },
        [answer](const std::shared_ptr<BaseRequest>&) { answer({}); });
}

} // namespace CLXAvatarLoader
