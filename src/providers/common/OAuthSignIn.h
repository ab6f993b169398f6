#pragma once
// A provider drive's own sign-in in the user's browser: the OAuth 2.0 authorisation-
// code grant with PKCE (S256) and a random state, redirected to a one-shot listener on
// 127.0.0.1 (every provider here accepts a loopback redirect), then the code exchanged
// at the provider's token endpoint.
//
// Client ids and secrets are configuration, never part of the program: the id from the
// environment variable NUBELINK_OAUTH_<WORD>_ID or the setting "OAuthClientID.<word>",
// the secret from NUBELINK_OAUTH_<WORD>_SECRET or the secret store
// ("oauth-client-secret/<word>"). <word> is "google" (Google Drive and Google Photos
// share one client), "box", "onedrive", "pcloud", "dropbox", "facebook" or "instagram".

#include "CloudAPI/BaseDrive.h"
#include "core/ProviderDescriptor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace OAuthSignIn {

struct ProviderSettings {
    QString clientWord;  // configuration word
    QString authorizeUrl;
    QString tokenUrl;
    QStringList scopes;
    bool sendsClientSecret = true;  // in the token request's body
    // Where the code goes when the redirect names the account's API host (pCloud):
    // the token address on that host, or empty to keep tokenUrl.
    std::function<QString(const QString& namedHost)> tokenUrlOnHost;
};

struct ClientCredentials {
    QString clientId;
    QString clientSecret;  // empty where the provider needs none
};

struct TokenSet {
    QString accessToken;
    QString refreshToken;
    QDateTime expirationDate;  // invalid: the token does not expire
    // The API host the redirect named for the account ("hostname", else "locationid":
    // pCloud serves each account from its region's host); empty where it named none.
    QString apiHostName;
};

// The provider's endpoints and scopes; none for a kind that has no browser sign-in.
std::optional<ProviderSettings> settingsFor(ProviderKind kind);
// None when the client id is not configured.
std::optional<ClientCredentials> credentialsFor(const QString& clientWord);

// What opens the authorisation address; the desktop's browser unless replaced (tests).
using BrowserOpener = std::function<bool(const QUrl& url)>;
void setBrowserOpener(BrowserOpener opener);

// pCloud's token address on the API host its redirect named ("hostname", or
// "locationid": 1 the US host, 2 the EU one): the configured address with that host,
// taken only for pCloud's own hosts over https, or for a host on this machine when the
// configured address is on this machine too (an emulator). Empty for any other host:
// the code and the client's secret go nowhere else.
QString pcloudTokenUrlOnHost(const QString& configuredTokenUrl, const QString& namedHost);

// "S256" code challenge of a verifier: base64url of its SHA-256, without padding.
QString codeChallenge(const QString& verifier);

// Starts the request on the main thread and waits for its reply's JSON object (empty
// when it failed); none after `timeout`. Never on the main thread.
std::optional<QVariantMap> sendAndWait(const std::shared_ptr<BaseRequest>& request, std::chrono::milliseconds timeout);

// Renews a token pair at the provider's token endpoint (grant "refresh_token", the
// client's id, and its secret where the provider takes one); the answer's refresh
// token is the one to keep where the provider rotates it. Blocks the calling thread,
// never the main thread, until the endpoint answered or `timeout` passed.
std::optional<TokenSet> renewSynchronously(const ProviderSettings& settings, const ClientCredentials& credentials,
                                           const QString& refreshToken, std::chrono::milliseconds timeout);

// One sign-in in progress. Main thread.
class Flow : public AuthorizationFlow, public std::enable_shared_from_this<Flow> {
public:
    using Completion = std::function<void(std::optional<TokenSet> tokens, const QString& error)>;
    static constexpr std::chrono::minutes kTimeout{5};

    ~Flow() override;
    // Starts the listener, opens the browser and reports once through `completion`.
    static std::shared_ptr<Flow> start(const ProviderSettings& settings, const ClientCredentials& credentials,
                                       Completion completion);
    // The redirect: accepted once, and only with this flow's state.
    bool resumeWithURL(const QUrl& url) override;
    QString redirectUri() const;
    // Ends the flow without a report (a newer sign-in replaces it).
    void cancel();

private:
    Flow() = default;
    void finish(std::optional<TokenSet> tokens, const QString& error);
    void exchange(const QString& code);

    ProviderSettings m_settings;
    ClientCredentials m_credentials;
    Completion m_completion;
    QString m_verifier;
    QString m_state;
    QTcpServer* m_server = nullptr;
    QString m_apiHostName;  // from the redirect
    bool m_redirected = false;
    bool m_finished = false;
};

} // namespace OAuthSignIn
