#include "providers/common/OAuthSignIn.h"

#include "CloudAPI/BaseRequest.h"
#include "core/CredentialSafety.h"
#include "core/Endpoints.h"
#include "providers/social/SocialAPI.h"
#include "platform/Dispatch.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <spdlog/spdlog.h>

namespace OAuthSignIn {

namespace {

constexpr qint64 kMaxRedirectRequest = 8 * 1024;

BrowserOpener& opener()
{
    static BrowserOpener current = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return current;
}

QString joinUrl(const QString& base, const QString& path)
{
    return base + u'/' + path;
}

QString randomText(int length, const char* alphabet)
{
    const int size = int(std::strlen(alphabet));
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(size)]);
    return out;
}

// The code exchange: a form POST to the token endpoint, no Authorization header.
class TokenRequest : public BaseRequest {
public:
    TokenRequest(QString url, QVariantMap form) : m_url(std::move(url)), m_form(std::move(form)) {}
    QString requestUrl() const override { return m_url; }
    RequestMethod requestMethod() const override { return RequestMethod::Post; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::HTTP; }
    QVariant requestArgument() const override { return m_form; }

private:
    QString m_url;
    QVariantMap m_form;
};

std::optional<TokenSet> tokensOf(QVariantMap reply)
{
    // Instagram's code exchange answers {"data": [{"access_token", "user_id", ...}]}.
    if (!reply.contains(QStringLiteral("access_token"))) {
        const QVariantList data = reply.value(QStringLiteral("data")).toList();
        if (!data.isEmpty() && data.first().metaType().id() == QMetaType::QVariantMap)
            reply = data.first().toMap();
    }
    // pCloud answers errors with HTTP 200 and a non-zero "result".
    if (reply.contains(QStringLiteral("result")) && reply.value(QStringLiteral("result")).toInt() != 0)
        return std::nullopt;
    TokenSet tokens;
    tokens.accessToken = reply.value(QStringLiteral("access_token")).toString();
    if (tokens.accessToken.isEmpty())
        return std::nullopt;
    tokens.refreshToken = reply.value(QStringLiteral("refresh_token")).toString();
    const qint64 expiresIn = reply.value(QStringLiteral("expires_in")).toLongLong();
    if (expiresIn > 0)
        tokens.expirationDate = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
    return tokens;
}

} // namespace

std::optional<TokenSet> renewSynchronously(const ProviderSettings& settings, const ClientCredentials& credentials,
                                           const QString& refreshToken, std::chrono::milliseconds timeout)
{
    if (refreshToken.isEmpty() || Dispatch::isMainThread())
        return std::nullopt;
    QVariantMap form{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                     {QStringLiteral("refresh_token"), refreshToken},
                     {QStringLiteral("client_id"), credentials.clientId}};
    if (settings.sendsClientSecret && !credentials.clientSecret.isEmpty())
        form.insert(QStringLiteral("client_secret"), credentials.clientSecret);
    const auto reply = sendAndWait(std::make_shared<TokenRequest>(settings.tokenUrl, form), timeout);
    return reply ? tokensOf(*reply) : std::nullopt;
}

std::optional<QVariantMap> sendAndWait(const std::shared_ptr<BaseRequest>& request, std::chrono::milliseconds timeout)
{
    if (Dispatch::isMainThread())
        return std::nullopt;
    auto wait = std::make_shared<ReplyWait>();
    auto reply = std::make_shared<QVariantMap>();
    Dispatch::dispatchMain([request, wait, reply] {
        request->startWithCompletionBlockWithSuccess(
            [wait, reply](const std::shared_ptr<BaseRequest>& done) {
                *reply = done->responseJSONObject().toMap();
                wait->finish();
            },
            [wait](const std::shared_ptr<BaseRequest>&) { wait->finish(); });
    });
    if (wait->wait(timeout) != ReplyWait::Result::Finished)
        return std::nullopt;
    return *reply;
}

QString pcloudTokenUrlOnHost(const QString& configuredTokenUrl, const QString& namedHost)
{
    QString name = namedHost.trimmed().toLower();
    if (name == QLatin1String("1"))
        name = QStringLiteral("api.pcloud.com");
    else if (name == QLatin1String("2"))
        name = QStringLiteral("eapi.pcloud.com");
    QUrl url(configuredTokenUrl);
    const QUrl named(QStringLiteral("//") + name);
    if (name.isEmpty() || !url.isValid() || !named.isValid() || !named.userInfo().isEmpty() ||
        !named.path().isEmpty() || named.host().isEmpty())
        return {};
    const bool own = url.scheme() == QLatin1String("https") && named.port() == -1 &&
                     (named.host() == QLatin1String("api.pcloud.com") || named.host() == QLatin1String("eapi.pcloud.com"));
    const bool local = CredentialSafety::isLoopbackHost(url.host()) && CredentialSafety::isLoopbackHost(named.host());
    if (!own && !local)
        return {};
    url.setHost(named.host());
    url.setPort(named.port());
    return url.toString();
}

std::optional<ProviderSettings> settingsFor(ProviderKind kind)
{
    ProviderSettings s;
    switch (kind) {
    case ProviderKind::GoogleDrive:
    case ProviderKind::GooglePhotos: {
        s.clientWord = QStringLiteral("google");
        s.authorizeUrl = joinUrl(Endpoints::googleAccounts(), QStringLiteral("o/oauth2/v2/auth"));
        s.tokenUrl = joinUrl(Endpoints::googleApi(), QStringLiteral("oauth2/v4/token"));
        const QString scopeBase = QStringLiteral("https://www.googleapis.com/auth/");
        if (kind == ProviderKind::GooglePhotos)
            s.scopes = {scopeBase + QStringLiteral("photoslibrary.readonly")};
        else
            s.scopes = {scopeBase + QStringLiteral("drive"), scopeBase + QStringLiteral("drive.appdata"),
                        scopeBase + QStringLiteral("drive.photos.readonly")};
        return s;
    }
    case ProviderKind::Box:
        s.clientWord = QStringLiteral("box");
        s.authorizeUrl = joinUrl(Endpoints::boxAccount(), QStringLiteral("api/oauth2/authorize"));
        s.tokenUrl = joinUrl(Endpoints::boxAuth(), QStringLiteral("oauth2/token"));
        // Only what the drive does (files and folders); the user-management scopes are
        // for enterprise admin tools and make Box refuse an ordinary account's consent.
        s.scopes = {QStringLiteral("root_readwrite")};
        return s;
    case ProviderKind::OneDrive:
        s.clientWord = QStringLiteral("onedrive");
        s.authorizeUrl = joinUrl(Endpoints::microsoftLogin(), QStringLiteral("common/oauth2/v2.0/authorize"));
        s.tokenUrl = joinUrl(Endpoints::microsoftLogin(), QStringLiteral("common/oauth2/v2.0/token"));
        s.scopes = {QStringLiteral("files.readwrite"), QStringLiteral("offline_access")};
        s.sendsClientSecret = false;
        return s;
    case ProviderKind::PCloud:
        s.clientWord = QStringLiteral("pcloud");
        s.authorizeUrl = joinUrl(Endpoints::pcloudWeb(), QStringLiteral("oauth2/authorize"));
        s.tokenUrl = joinUrl(Endpoints::pcloudApi(), QStringLiteral("oauth2_token"));
        s.tokenUrlOnHost = [configured = s.tokenUrl](const QString& named) {
            return pcloudTokenUrlOnHost(configured, named);
        };
        return s;
    case ProviderKind::Dropbox:
        s.clientWord = QStringLiteral("dropbox");
        s.authorizeUrl = joinUrl(Endpoints::dropboxWeb(), QStringLiteral("oauth2/authorize"));
        s.tokenUrl = joinUrl(Endpoints::dropboxApi(), QStringLiteral("oauth2/token"));
        return s;
    case ProviderKind::Facebook:
        s.clientWord = QStringLiteral("facebook");
        s.authorizeUrl = joinUrl(Endpoints::facebookWeb(), facebookGraphVersion() + QStringLiteral("/dialog/oauth"));
        s.tokenUrl = joinUrl(Endpoints::facebookGraph(), facebookGraphVersion() + QStringLiteral("/oauth/access_token"));
        s.scopes = {QStringLiteral("user_photos"), QStringLiteral("user_videos"), QStringLiteral("user_posts")};
        return s;
    case ProviderKind::Instagram:
        // The Instagram API with Instagram Login: professional accounts only.
        s.clientWord = QStringLiteral("instagram");
        s.authorizeUrl = joinUrl(Endpoints::instagramApi(), QStringLiteral("oauth/authorize"));
        s.tokenUrl = joinUrl(Endpoints::instagramApi(), QStringLiteral("oauth/access_token"));
        s.scopes = {QStringLiteral("instagram_business_basic")};
        return s;
    case ProviderKind::ICloudDrive:
    case ProviderKind::Twitter:  // OAuth 1.0a with a PIN (providers/social/Twitter)
    case ProviderKind::Yandex:   // its token comes from the account server only
    case ProviderKind::None:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ClientCredentials> credentialsFor(const QString& clientWord)
{
    const QByteArray upper = clientWord.toUpper().toLatin1();
    ClientCredentials credentials;
    credentials.clientId = qEnvironmentVariable("NUBELINK_OAUTH_" + upper + "_ID");
    if (credentials.clientId.isEmpty())
        credentials.clientId = UserDefaults::standard().stringForKey(QStringLiteral("OAuthClientID.") + clientWord);
    if (credentials.clientId.isEmpty())
        return std::nullopt;
    credentials.clientSecret = qEnvironmentVariable("NUBELINK_OAUTH_" + upper + "_SECRET");
    if (credentials.clientSecret.isEmpty()) {
        if (const auto stored = SecretStore::secret(QStringLiteral("oauth-client-secret/") + clientWord))
            credentials.clientSecret = QString::fromUtf8(*stored);
    }
    return credentials;
}

void setBrowserOpener(BrowserOpener opener)
{
    OAuthSignIn::opener() = std::move(opener);
}

QString codeChallenge(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// ---------------------------------------------------------------- the flow

Flow::~Flow()
{
    delete m_server;
}

std::shared_ptr<Flow> Flow::start(const ProviderSettings& settings, const ClientCredentials& credentials,
                                  Completion completion)
{
    std::shared_ptr<Flow> flow(new Flow());
    flow->m_settings = settings;
    flow->m_credentials = credentials;
    flow->m_completion = std::move(completion);
    flow->m_verifier =
        randomText(64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    flow->m_state = randomText(32, "0123456789abcdef");

    // One redirect, on the loopback interface only.
    flow->m_server = new QTcpServer();
    if (!flow->m_server->listen(QHostAddress::LocalHost, 0)) {
        flow->finish(std::nullopt, QStringLiteral("The sign-in could not listen for the browser's answer."));
        return flow;
    }
    std::weak_ptr<Flow> weak = flow;
    QObject::connect(flow->m_server, &QTcpServer::newConnection, flow->m_server, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        while (QTcpSocket* socket = self->m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [weak, socket, buffer] {
                buffer->append(socket->readAll());
                auto answer = [socket](int status, const QByteArray& text) {
                    const QByteArray reason = status == 200 ? "OK" : "Bad Request";
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                                  "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(text.size()) + "\r\n\r\n" + text);
                    socket->disconnectFromHost();
                };
                if (buffer->size() > kMaxRedirectRequest) {
                    answer(400, "Request too large.");
                    return;
                }
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                auto self = weak.lock();
                if (!self || requestLine.size() != 3 || requestLine[0] != "GET") {
                    answer(400, "Not a sign-in answer.");
                    return;
                }
                const QUrl url(self->redirectUri() + QString::fromLatin1(requestLine[1]).mid(1));
                if (self->resumeWithURL(url))
                    answer(200, "Signed in. You can close this window and return to Nubelink.");
                else
                    answer(400, "This sign-in answer was not expected.");
            });
        }
    });
    QTimer::singleShot(kTimeout, flow->m_server, [weak] {
        if (auto self = weak.lock())
            self->finish(std::nullopt, QStringLiteral("The sign-in timed out."));
    });

    QUrl authorize(settings.authorizeUrl);
    QUrlQuery query(authorize);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), credentials.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), flow->redirectUri());
    if (!settings.scopes.isEmpty())
        query.addQueryItem(QStringLiteral("scope"), settings.scopes.join(u' '));
    query.addQueryItem(QStringLiteral("state"), flow->m_state);
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(flow->m_verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    authorize.setQuery(query);
    if (!opener() || !opener()(authorize))
        flow->finish(std::nullopt, QStringLiteral("The browser could not be opened."));
    return flow;
}

QString Flow::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server ? m_server->serverPort() : 0);
}

bool Flow::resumeWithURL(const QUrl& url)
{
    if (m_finished || m_redirected)
        return false;
    const QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state)
        return false;
    m_redirected = true;
    m_apiHostName = query.queryItemValue(QStringLiteral("hostname"), QUrl::FullyDecoded);
    if (m_apiHostName.isEmpty())
        m_apiHostName = query.queryItemValue(QStringLiteral("locationid"), QUrl::FullyDecoded);
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!error.isEmpty() || code.isEmpty()) {
        finish(std::nullopt, error.isEmpty() ? QStringLiteral("The service gave no code.") : error);
        return true;
    }
    exchange(code);
    return true;
}

void Flow::exchange(const QString& code)
{
    QVariantMap form{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("redirect_uri"), redirectUri()},
                     {QStringLiteral("client_id"), m_credentials.clientId},
                     {QStringLiteral("code_verifier"), m_verifier}};
    if (m_settings.sendsClientSecret && !m_credentials.clientSecret.isEmpty())
        form.insert(QStringLiteral("client_secret"), m_credentials.clientSecret);
    QString tokenUrl = m_settings.tokenUrl;
    if (m_settings.tokenUrlOnHost && !m_apiHostName.isEmpty()) {
        // The account lives on the host the redirect named; its code is redeemed there.
        const QString onHost = m_settings.tokenUrlOnHost(m_apiHostName);
        if (!onHost.isEmpty())
            tokenUrl = onHost;
        else
            spdlog::warn("sign-in ({}): the redirect named a host that is not the service's own",
                         m_settings.clientWord.toStdString());
    }
    auto request = std::make_shared<TokenRequest>(tokenUrl, form);
    std::weak_ptr<Flow> weak = shared_from_this();
    request->startWithCompletionBlockWithSuccess(
        [weak](const std::shared_ptr<BaseRequest>& done) {
            auto self = weak.lock();
            if (!self)
                return;
            auto tokens = tokensOf(done->responseJSONObject().toMap());
            if (tokens)
                tokens->apiHostName = self->m_apiHostName;
            self->finish(tokens, tokens ? QString() : QStringLiteral("The service refused the sign-in."));
        },
        [weak](const std::shared_ptr<BaseRequest>& done) {
            auto self = weak.lock();
            if (!self)
                return;
            const QString error = done->responseJSONObject().toMap().value(QStringLiteral("error")).toString();
            self->finish(std::nullopt, error.isEmpty() ? QStringLiteral("The service refused the sign-in.") : error);
        });
}

void Flow::cancel()
{
    m_finished = true;
    m_completion = nullptr;
    if (m_server)
        m_server->close();
}

void Flow::finish(std::optional<TokenSet> tokens, const QString& error)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_server)
        m_server->close();
    if (!tokens)
        spdlog::warn("provider sign-in ({}) failed: {}", m_settings.clientWord.toStdString(), error.toStdString());
    if (auto completion = std::exchange(m_completion, nullptr))
        completion(std::move(tokens), error);
}

} // namespace OAuthSignIn
