// A provider drive's own sign-in in the browser against the emulated authorisation
// pages and token endpoints: PKCE and state, the loopback listener, tokens held (and
// none left in the secret store), and OneDrive's own renewal that rotates its refresh token.
#include "ProviderTestSupport.h"
#include "support/TestWait.h"

#include "CloudAPI/BaseDriveDelegate.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "providers/common/OAuthSignIn.h"
#include "providers/common/ProviderDrive.h"
#include "providers/box/Box.h"
#include "providers/onedrive/OneDrive.h"
#include "emulator/OAuthService.h"
#include "platform/Dispatch.h"
#include "platform/SecretStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <atomic>

namespace {

class BareDrive : public ProviderDrive {
public:
    explicit BareDrive(ProviderKind kind) : ProviderDrive(kind) {}

protected:
    std::optional<MultiItemKind> multiItemKindOf(const BaseRequest&) const override { return std::nullopt; }
};

class SignInRecorder : public BaseDriveDelegate {
public:
    int signedIn = 0;
    QStringList failures;
    void driveDidLogIn(const std::shared_ptr<BaseDrive>&) override { ++signedIn; }
    void driveLogInFailWithError(const std::shared_ptr<BaseDrive>&, const QString& error) override
    {
        failures << error;
    }
};

struct Provider {
    const char* word;  // configuration word and emulator provider
    ProviderKind kind;
    bool checksPkce;
};

const Provider kProviders[] = {
    {"google", ProviderKind::GoogleDrive, true}, {"box", ProviderKind::Box, false},
    {"onedrive", ProviderKind::OneDrive, true},  {"pcloud", ProviderKind::PCloud, false},
    {"dropbox", ProviderKind::Dropbox, true},
    // The media sources nothing creates at run time sign in the same way.
    {"facebook", ProviderKind::Facebook, true},  {"instagram", ProviderKind::Instagram, false},
};

} // namespace

class OAuthSignInTest : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        std::vector<fakecloud::OAuthService::Client> clients;
        for (const Provider& p : kProviders) {
            const QByteArray upper = QByteArray(p.word).toUpper();
            const std::string id = std::string(p.word) + "-client";
            // Microsoft's desktop clients are public: no secret.
            const std::string secret = std::string(p.word) == "onedrive" ? "" : std::string(p.word) + "-secret";
            qputenv("NUBELINK_OAUTH_" + upper + "_ID", QByteArray::fromStdString(id));
            qputenv("NUBELINK_OAUTH_" + upper + "_SECRET", QByteArray::fromStdString(secret));
            clients.push_back({p.word, id, secret});
        }
        oauth = fakecloud::OAuthService::install(cloud, clients);
        OAuthSignIn::setBrowserOpener([this](const QUrl& url) { return follow(url); });
    }
    void TearDown() override
    {
        OAuthSignIn::setBrowserOpener(nullptr);
        for (const Provider& p : kProviders) {
            const QByteArray upper = QByteArray(p.word).toUpper();
            qunsetenv("NUBELINK_OAUTH_" + upper + "_ID");
            qunsetenv("NUBELINK_OAUTH_" + upper + "_SECRET");
        }
        ProviderTestEnvironment::TearDown();
    }

    // The browser: asks the authorisation page, then goes where it redirects (after
    // `tamper` had its say), as a user agreeing at once would.
    bool follow(const QUrl& url)
    {
        authorizeUrls << url;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            QUrl target(QString::fromUtf8(reply->rawHeader("Location")));
            if (tamper)
                target = tamper(target);
            QNetworkReply* back = network.get(QNetworkRequest(target));
            QObject::connect(back, &QNetworkReply::finished, back, [this, back] {
                redirectStatuses << back->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                back->deleteLater();
            });
        });
        return true;
    }

    QNetworkAccessManager network;
    std::shared_ptr<fakecloud::OAuthService> oauth;
    std::function<QUrl(const QUrl&)> tamper;
    QList<QUrl> authorizeUrls;
    QList<int> redirectStatuses;
};

TEST_F(OAuthSignInTest, EveryProviderSignsInWithPkceAndAStateThroughTheLoopback)
{
    for (const Provider& p : kProviders) {
        SCOPED_TRACE(p.word);
        auto drive = std::make_shared<BareDrive>(p.kind);
        drive->setDriveID(QStringLiteral("local-%1").arg(p.word));
        auto recorder = std::make_shared<SignInRecorder>();
        drive->setDelegate(recorder);
        authorizeUrls.clear();

        drive->logIn();
        ASSERT_TRUE(waitUntil([&] { return recorder->signedIn + recorder->failures.size() > 0; }));
        ASSERT_EQ(recorder->signedIn, 1) << recorder->failures.join(", ").toStdString();
        ASSERT_EQ(authorizeUrls.size(), 1);
        const QUrlQuery asked(authorizeUrls[0]);
        EXPECT_EQ(asked.queryItemValue("code_challenge_method"), "S256");
        EXPECT_EQ(asked.queryItemValue("code_challenge").size(), 43);
        EXPECT_EQ(asked.queryItemValue("state").size(), 32);
        EXPECT_TRUE(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
        if (std::string(p.word) == "box") {  // only what the drive does with files
            EXPECT_EQ(asked.queryItemValue("scope"), "root_readwrite");
        }
        EXPECT_EQ(drive->accessToken().toStdString(), oauth->accessTokens(p.word).back());
        EXPECT_EQ(oauth->verifiedExchanges(p.word), p.checksPkce ? 1 : 0);
        // Valid now: a second call reports at once and opens no browser.
        drive->logIn();
        EXPECT_EQ(recorder->signedIn, 2);
        EXPECT_EQ(authorizeUrls.size(), 1);
    }
}

TEST_F(OAuthSignInTest, ARedirectWithAnotherStateIsRefusedAndTheTokenStaysUnset)
{
    auto drive = std::make_shared<BareDrive>(ProviderKind::Dropbox);
    auto recorder = std::make_shared<SignInRecorder>();
    drive->setDelegate(recorder);
    tamper = [](const QUrl& url) {
        QUrl changed(url);
        QUrlQuery query;
        query.addQueryItem("code", QUrlQuery(url).queryItemValue("code"));
        query.addQueryItem("state", "0123456789abcdef0123456789abcdef");
        changed.setQuery(query);
        return changed;
    };
    drive->logIn();
    ASSERT_TRUE(waitUntil([&] { return !redirectStatuses.isEmpty(); }));
    EXPECT_EQ(redirectStatuses[0], 400);
    EXPECT_EQ(recorder->signedIn, 0);
    EXPECT_TRUE(drive->accessToken().isEmpty());
    EXPECT_TRUE(oauth->accessTokens("dropbox").empty());

    // A drive without a configured client says so, without a browser.
    qunsetenv("NUBELINK_OAUTH_BOX_ID");
    auto box = std::make_shared<BareDrive>(ProviderKind::Box);
    box->setDelegate(recorder);
    const int opened = authorizeUrls.size();
    box->logIn();
    ASSERT_EQ(recorder->failures.size(), 1);
    EXPECT_TRUE(recorder->failures[0].contains("not configured"));
    EXPECT_EQ(authorizeUrls.size(), opened);
}

TEST_F(OAuthSignInTest, OneDriveSignedInHereRenewsThroughItsOwnEndpointAndTheRefreshTokenRotates)
{
    auto drive = std::make_shared<OneDrive>(true);
    auto recorder = std::make_shared<SignInRecorder>();
    drive->setDelegate(recorder);
    const std::string first = oauth->issueRefreshToken("onedrive");
    drive->setAccessToken("expired");
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    drive->setRefreshToken(QString::fromStdString(first));

    std::atomic<int> outcome{-1};
    drive->performActionWithFreshTokens([&](TokenRefreshOutcome o) { outcome = int(o); });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    EXPECT_EQ(outcome.load(), int(TokenRefreshOutcome::Refreshed));
    EXPECT_EQ(drive->accessToken().toStdString(), oauth->accessTokens("onedrive").back());
    EXPECT_NE(drive->BaseDrive::refreshToken().toStdString(), first);
    EXPECT_TRUE(oauth->isRefreshTokenValid("onedrive", drive->BaseDrive::refreshToken().toStdString()));
    EXPECT_TRUE(waitUntil([&] { return recorder->signedIn == 1; }));

    // Valid now: answered at once, nothing sent.
    const size_t before = cloud.requestsTo(".*/oauth2/v2.0/token").size();
    outcome = -1;
    drive->performActionWithFreshTokens([&](TokenRefreshOutcome o) { outcome = int(o); });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    EXPECT_EQ(outcome.load(), int(TokenRefreshOutcome::Refreshed));
    EXPECT_EQ(cloud.requestsTo(".*/oauth2/v2.0/token").size(), before);

    // A refresh token the endpoint refuses changes nothing.
    const QString kept = drive->accessToken();
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    drive->setRefreshToken("rt-unknown");
    outcome = -1;
    drive->performActionWithFreshTokens([&](TokenRefreshOutcome o) { outcome = int(o); });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    EXPECT_EQ(outcome.load(), int(TokenRefreshOutcome::NotRefreshed));
    EXPECT_EQ(drive->accessToken(), kept);
}

TEST_F(OAuthSignInTest, BoxSignedInHereRenewsWithItsRotatedRefreshToken)
{
    auto drive = std::make_shared<Box>(true);
    const std::string first = oauth->issueRefreshToken("box");
    drive->setAccessToken("expired");
    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    drive->setRefreshToken(QString::fromStdString(first));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string spent = drive->BaseDrive::refreshToken().toStdString();
        std::atomic<int> outcome{-1};
        drive->performActionWithFreshTokens([&](TokenRefreshOutcome o) { outcome = int(o); });
        ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
        EXPECT_EQ(outcome.load(), int(TokenRefreshOutcome::Refreshed));
        EXPECT_EQ(drive->accessToken().toStdString(), oauth->accessTokens("box").back());
        // Box's refresh token works once: the drive keeps the one that came back.
        EXPECT_FALSE(oauth->isRefreshTokenValid("box", spent));
        EXPECT_TRUE(oauth->isRefreshTokenValid("box", drive->BaseDrive::refreshToken().toStdString()));
        drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    }
}

TEST_F(OAuthSignInTest, NoTokenOfADriveSignedInHereStaysInTheSecretStore)
{
    const std::string boxID = linkDrive("box", "server-token");
    const std::string dropboxID = linkDrive("dropbox", "server-token");
    auto drive = std::make_shared<Box>(true);
    drive->setDriveID(QString::fromStdString(boxID));
    auto recorder = std::make_shared<SignInRecorder>();
    drive->setDelegate(recorder);
    const QString key = QStringLiteral("oauth-token/box/") + QString::fromStdString(boxID);

    drive->logIn();
    ASSERT_TRUE(waitUntil([&] { return recorder->signedIn + recorder->failures.size() > 0; }));
    ASSERT_EQ(recorder->signedIn, 1) << recorder->failures.join(", ").toStdString();
    EXPECT_FALSE(SecretStore::secret(key));

    drive->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));
    std::atomic<int> outcome{-1};
    drive->performActionWithFreshTokens([&](TokenRefreshOutcome o) { outcome = int(o); });
    ASSERT_TRUE(waitUntil([&] { return outcome.load() >= 0; }));
    ASSERT_EQ(outcome.load(), int(TokenRefreshOutcome::Refreshed));
    EXPECT_FALSE(SecretStore::secret(key));

    // What an earlier build kept goes when its drive is unlinked, and when the account
    // signs out for the drives still linked.
    auto other = std::make_shared<BareDrive>(ProviderKind::Dropbox);
    other->setDriveID(QString::fromStdString(dropboxID));
    const QString otherKey = QStringLiteral("oauth-token/dropbox/") + QString::fromStdString(dropboxID);
    const QByteArray kept = R"({"access_token":"a","refresh_token":"r","expires":"2030-01-01T00:00:00Z"})";
    ASSERT_TRUE(SecretStore::setSecret(key, kept));
    ASSERT_TRUE(SecretStore::setSecret(otherKey, kept));
    auto session = std::make_shared<LoginAuthorizationDrive>();
    session->setUserLoginToken(QString::fromStdString(loginToken));
    session->driveArray() = {drive, other};

    session->driveCancelAuthorizedWithName(drive);
    ASSERT_TRUE(waitUntil([&] { return session->driveArray().size() == 1; }));
    EXPECT_EQ(account->linkedDrives(email).size(), 1u);
    EXPECT_FALSE(SecretStore::secret(key));
    EXPECT_TRUE(SecretStore::secret(otherKey));

    session->userLogout();
    EXPECT_FALSE(SecretStore::secret(otherKey));
}

TEST(PCloudTokenHost, TheCodeGoesOnlyToPCloudsOwnHostsOrToThisMachineUnderAnEmulator)
{
    const QString real = "https://api.pcloud.com/oauth2_token";
    const QString local = "http://127.0.0.1:4000/pcloud/oauth2_token";
    const struct {
        QString configured;
        const char* named;
        const char* expected;  // "" keeps the configured address
    } cases[] = {
        {real, "eapi.pcloud.com", "https://eapi.pcloud.com/oauth2_token"},
        {real, "EAPI.pcloud.com", "https://eapi.pcloud.com/oauth2_token"},
        {real, "2", "https://eapi.pcloud.com/oauth2_token"},
        {real, "1", "https://api.pcloud.com/oauth2_token"},
        {real, "eapi.pcloud.com.example.net", ""},
        {real, "evil.example.net", ""},
        {real, "eapi.pcloud.com:8443", ""},
        {real, "user@eapi.pcloud.com", ""},
        {real, "eapi.pcloud.com/steal", ""},
        {real, "127.0.0.1:4001", ""},
        {"http://api.pcloud.com/oauth2_token", "eapi.pcloud.com", ""},
        {local, "localhost:4001", "http://localhost:4001/pcloud/oauth2_token"},
        {local, "eapi.pcloud.com", ""},
        {local, "3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OAuthSignIn::pcloudTokenUrlOnHost(c.configured, QString::fromLatin1(c.named)),
                  QString::fromLatin1(c.expected))
            << c.configured.toStdString() << " " << c.named;
    }
}

TEST_F(OAuthSignInTest, PCloudRedeemsTheCodeOnTheHostItsRedirectNamesAndKeepsThatHost)
{
    // pCloud's redirect names the account's region host beside the code. Under the
    // emulator this machine under another name stands for it; pCloud's own hosts are
    // kept for later calls but the code stays on this machine.
    const std::string local = "localhost:" + std::to_string(cloud.port());
    const std::string configured = "127.0.0.1:" + std::to_string(cloud.port());
    const struct {
        std::string hostname;
        const char* locationid;
        std::string exchangedAt;
    } cases[] = {{local, "", local}, {"eapi.pcloud.com", "2", configured}};
    const auto settings = OAuthSignIn::settingsFor(ProviderKind::PCloud);
    const auto credentials = OAuthSignIn::credentialsFor("pcloud");
    ASSERT_TRUE(settings && credentials);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostname);
        cloud.clearRequests();
        tamper = [&c](const QUrl& url) {
            QUrl changed(url);
            QUrlQuery query(url);
            query.addQueryItem("hostname", QString::fromStdString(c.hostname));
            if (*c.locationid)
                query.addQueryItem("locationid", c.locationid);
            changed.setQuery(query);
            return changed;
        };
        std::optional<OAuthSignIn::TokenSet> tokens;
        bool done = false;
        auto flow = OAuthSignIn::Flow::start(*settings, *credentials,
                                             [&](std::optional<OAuthSignIn::TokenSet> got, const QString&) {
                                                 tokens = std::move(got);
                                                 done = true;
                                             });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(tokens);
        EXPECT_EQ(tokens->apiHostName.toStdString(), c.hostname);
        const auto exchanges = cloud.requestsTo("/pcloud/oauth2_token");
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].header("host"), c.exchangedAt);
    }
}
