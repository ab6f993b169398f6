// The signed-in session against the emulated account server: sign-up and sign-in,
// the linked drives and their tokens, browser flows, sign-out and refused tokens.
#include "AccountTestSupport.h"

#include "CloudAPI/RequestAgent.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "core/StringExtension.h"
#include "platform/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <httplib.h>

namespace {

// Looks up one of the session's drives by its server id through getSaveDrive, after turning the
// std::string into a QString. The tests below read a null result as "no such drive in the
// program".
std::shared_ptr<BaseDrive> driveWithID(const LoginAuthorizationDrive& session, const std::string& id)
{
    return session.getSaveDrive(QString::fromStdString(id));
}

} // namespace

// Signs up one account and then signs in as another. The session must take on the second reply's
// token, and every drive, and the offline task, must carry that token rather than the one from
// sign-up.
TEST_F(AccountTest, SignUpThenSignInOfAnotherAccountAdoptsTheReplyItAnswers)
{
    server->addUser("bob@example.com", "bob-pw");
    // Bob's linked drive expires an hour from now, so no token refresh is due while the test runs.
    const std::string bobDrive = server->addLinkedDrive("bob@example.com", linkedDrive("google", nowSeconds() + 3600));

    session->userRegisterWithEmail("ann@example.com", "ann-pw", "ann-pw");
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::Register) == 1; }));
    // The server stores a digest, not the password, and the digest must equal csha1 of the
    // password sent at sign-up.
    EXPECT_EQ(server->passwordDigest("ann@example.com"), StringExtension::csha1("ann-pw").toStdString());
    const QString signUpToken = session->userLoginToken();
    EXPECT_EQ(server->userOfToken(signUpToken.toStdString()), "ann@example.com");
    EXPECT_FALSE(session->accessHistory());  // sign-up makes no clients
    // Sign-up alone lists no drives: no /drive request has reached the account server.
    EXPECT_TRUE(account("/drive").empty());

    // The event count is taken here so that sessionLoggedInSince looks only at events from the
    // second sign-in.
    const size_t before = delegate->events.size();
    session->userLoginWithEmail("bob@example.com", "bob-pw", true, {}, false);
    ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(before); }));

    EXPECT_EQ(server->userOfToken(session->userLoginToken().toStdString()), "bob@example.com");
    EXPECT_EQ(session->loginEntity()->email(), "bob@example.com");
    // A drive listing sent with the sign-up token would fetch the first account's drives, so no
    // /drive request may carry it as the bearer.
    for (const auto& request : account("/drive"))
        EXPECT_NE(request.header("authorization"), "Bearer " + signUpToken.toStdString());
    // Bob has exactly one linked drive, and it comes back with Bob's token rather than with Ann's.
    ASSERT_EQ(session->driveArray().size(), 1u);
    EXPECT_EQ(session->driveArray()[0]->driveID().toStdString(), bobDrive);
    EXPECT_EQ(session->driveArray()[0]->userLoginToken(), session->userLoginToken());
    ASSERT_TRUE(session->offlineTask());
    EXPECT_EQ(session->offlineTask()->userLoginToken(), session->userLoginToken());
}

// The first sign-in is answered 402 because no code was given, and it leaves no token. The second
// sign-in sends the code and brings the profile and both linked drives. The Google drive expires
// in 30 s, so it must renew its token, and a refused account token must surface as a refused drive
// token.
TEST_F(AccountTest, TwoStepSignInBringsLinkedDrivesWhoseShortTokensAreRefreshed)
{
    server->addUser("ann@example.com", "pw", "424242");
    // The profile fields set here are the ones read back from loginEntity after sign-in.
    fakecloud::AccountServer::Profile profile;
    profile.nickname = "Ann";
    profile.country = "FR";
    profile.active = true;
    server->setProfile("ann@example.com", profile);
    const std::string dropbox = server->addLinkedDrive("ann@example.com", linkedDrive("dropbox", nowSeconds() + 3600));
    // 30 s left, which is less than the 60 s threshold, so needsTokenRefresh is true for this
    // drive right after sign-in.
    const int64_t soon = nowSeconds() + 30;
    const std::string google = server->addLinkedDrive("ann@example.com", linkedDrive("google", soon));

    // Without the code the server answers 402; the failure carries that status and no token is
    // stored.
    session->userLoginWithEmail("ann@example.com", "pw", false, {}, false);
    ASSERT_TRUE(waitFor([&] { return delegate->count("failure", AccountResultType::Login) == 1; }));
    EXPECT_EQ(delegate->last("failure")->value.toMap().value("statusCode").toInt(), 402);
    EXPECT_TRUE(session->userLoginToken().isEmpty());

    // The retry passes the code. The last /auth/login body must contain it.
    session->userLoginWithEmail("ann@example.com", "pw", false, "424242", true);
    ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(0); }));
    EXPECT_EQ(bodyOf(account("/auth/login").back()).value("code").toString(), "424242");
    EXPECT_EQ(session->loginEntity()->nickName(), "Ann");
    EXPECT_EQ(session->loginEntity()->country(), "FR");
    EXPECT_TRUE(session->loginEntity()->active());
    // Each of these steps reports exactly one success during the sign-in.
    EXPECT_EQ(delegate->count("success", AccountResultType::UserInfo), 1);
    EXPECT_EQ(delegate->count("success", AccountResultType::DriveCategory), 1);
    // Each drive is reported before the session's own completion, which comes last.
    EXPECT_EQ(delegate->events.back().kind, "login");
    EXPECT_EQ(delegate->events.back().drive, session);
    // Three "login" events: one per linked drive (2) plus the session's own completion (1).
    EXPECT_EQ(delegate->count("login"), 3);

    // Usage: the request for a code is no failure; the sign-in with it counts as two-step.
    auto signInHits = [&](const std::string& label) {
        int n = 0;
        for (const auto& hit : cloud.requestsTo("/analytics/collect"))
            n += hit.param("ec") == "Sign in" && hit.param("el").rfind(label, 0) == 0 ? 1 : 0;
        return n;
    };
    // Polled, because the usage hit can arrive after the login events have been delivered.
    ASSERT_TRUE(waitFor([&] { return signInHits("Success") == 1; }));
    EXPECT_EQ(signInHits("Failed"), 0);
    // Every "Sign in" hit, including the one for the code request, must be tagged as two-step.
    for (const auto& hit : cloud.requestsTo("/analytics/collect")) {
        if (hit.param("ec") == "Sign in") {
            EXPECT_EQ(hit.param("ea"), "Twofactor Authentication");
        }
    }

    // Both linked drives are found by id. The Dropbox drive has no expiry, and the Google drive
    // keeps the exact second it was given.
    ASSERT_EQ(session->driveArray().size(), 2u);
    auto dropboxDrive = driveWithID(*session, dropbox);
    auto googleDrive = driveWithID(*session, google);
    ASSERT_TRUE(dropboxDrive && googleDrive);
    EXPECT_EQ(dropboxDrive->driveType(), "dropbox");
    EXPECT_FALSE(dropboxDrive->expirationDate().isValid());  // a Dropbox expiry given as a number is not kept
    EXPECT_EQ(googleDrive->expirationDate().toSecsSinceEpoch(), soon);
    EXPECT_EQ(googleDrive->accessToken().toStdString(), server->linkedDrive(google)->token);

    // Less than 60 seconds left: the drive renews its token through the account server.
    ASSERT_TRUE(googleDrive->needsTokenRefresh());
    // Stays empty until the refresh callback runs, so waitFor can tell that the callback has
    // fired.
    std::optional<RefreshTokenResult> result;
    googleDrive->refreshTokenIfNeeded([&](RefreshTokenResult r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    // The server counts one refresh for the drive, and the drive now holds the server's new token.
    EXPECT_EQ(*result, RefreshTokenResult::Refreshed);
    EXPECT_EQ(server->refreshCount(google), 1);
    EXPECT_EQ(googleDrive->accessToken().toStdString(), server->linkedDrive(google)->token);
    // The new expiry is more than 3000 s away, well past the 60 s threshold, so no further refresh
    // is due.
    EXPECT_GT(googleDrive->expirationDate().toSecsSinceEpoch(), nowSeconds() + 3000);
    EXPECT_FALSE(googleDrive->needsTokenRefresh());

    // A refused account token ends the refresh as a refused drive token.
    server->refuseToken(session->userLoginToken().toStdString());
    // Moves the expiry back into the refresh window, so the drive needs a refresh again and asks
    // the server with the refused account token.
    googleDrive->setExpirationDate(Clock::now().addSecs(10));
    result.reset();
    googleDrive->refreshTokenIfNeeded([&](RefreshTokenResult r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, RefreshTokenResult::TokenRefused);
    // Exactly one refused-drive-token notice reaches the fixture's counter.
    EXPECT_EQ(refreshTokenInvalidCount, 1);
}

// Binding opens the provider page in the browser and waits on the local listener for the message.
// The program then re-reads the server's drive list and adds only the drive that the list shows.
TEST_F(AccountTest, BindingGoesBrowserListenerServerListNewDrive)
{
    // Starts with one linked drive; the server lists two once the binding is done.
    signIn("ann@example.com", 1);
    const size_t drivesBefore = session->driveArray().size();
    const size_t listsBefore = account("/drive").size();

    // visitPages is left on here, so the opened page is followed without any further step from the
    // test.
    session->driveAuthorizedWithName("box");
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::BindDrive) == 1; }));

    ASSERT_EQ(opened.size(), 1u);
    // The opened address is the account site's bind page for "box", carrying a state parameter.
    EXPECT_TRUE(opened[0].startsWith(QString::fromStdString(cloud.baseUrl()) + "/signin/bind/box?state="));
    const auto linked = server->linkedDrives("ann@example.com");
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(account("/drive").size(), listsBefore + 1);  // confirmed against the server's list
    ASSERT_EQ(session->driveArray().size(), drivesBefore + 1);
    auto drive = driveWithID(*session, linked.back().id);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->driveType(), "box");
    EXPECT_EQ(drive->accessToken().toStdString(), linked.back().token);
    const QVariantMap reported = delegate->last("success", AccountResultType::BindDrive)->value.toMap();
    EXPECT_EQ(reported.value("id").toString().toStdString(), linked.back().id);
    EXPECT_EQ(reported.value("email").toString().toStdString(), linked.back().email);
    // Once the binding has finished, the listener stops waiting.
    EXPECT_FALSE(session->callbackListener().isListening());
    // The add-cloud page hands the record on; the drive is not made twice.
    EXPECT_TRUE(session->createDrive(reported));
    EXPECT_EQ(session->driveArray().size(), drivesBefore + 1);
}

// A binding message names a drive id. The drive is made only when the server's list holds that id,
// and its token always comes from the server's record, never from the message.
TEST_F(AccountTest, DriveMessagesNeverMakeDrivesFromTheirOwnTokens)
{
    signIn("ann@example.com");
    // The opened page is not visited, so the only message the listener receives is the one the
    // test sends.
    visitPages = false;
    // The server's record holds "server-token" and no expiry. These are the values the drive must
    // end up with.
    const std::string known = server->addLinkedDrive("ann@example.com", linkedDrive("pcloud", std::nullopt, "server-token"));

    // Builds a binding message that carries its own token and an expiry far in the future, and
    // delivers it to the listener's port. The result says whether the listener took the delivery.
    auto forge = [&](const std::string& id) {
        const std::string message = R"({"action":"drive","id":")" + id +
                                    R"(","service":"pcloud","name":"x","email":"e@x","total":"1","used":"0",)"
                                    R"("token":"forged-token","expires_timestamp":"9999999999"})";
        return fakecloud::AccountServer::deliverCallback(port, message);
    };

    session->driveAuthorizedWithName("pcloud");
    ASSERT_TRUE(waitFor([&] { return session->callbackListener().isListening(); }));
    // The id is not on the server's list, so the binding fails and no drive is made from the
    // message.
    ASSERT_TRUE(forge("not-on-the-server"));
    ASSERT_TRUE(waitFor([&] { return delegate->count("failure", AccountResultType::BindDrive) == 1; }));
    EXPECT_TRUE(session->driveArray().empty());

    session->driveAuthorizedWithName("pcloud");
    ASSERT_TRUE(waitFor([&] { return session->callbackListener().isListening(); }));
    // The id is on the server's list, so the drive is made, but with the server's token, not the
    // message's "forged-token".
    ASSERT_TRUE(forge(known));
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::BindDrive) == 1; }));
    auto drive = driveWithID(*session, known);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->accessToken(), "server-token");
}

// A sign-in message that arrives while nothing is pending, or while only a binding is pending,
// must cause no code exchange, no event and no change of account.
TEST_F(AccountTest, UnsolicitedMessagesChangeNothing)
{
    // A second account whose login code is put into the unrequested messages.
    server->addUser("mallory@example.com", "pw");
    signIn("ann@example.com");
    const size_t before = delegate->events.size();

    // Nothing pending: nothing listens.
    EXPECT_FALSE(fakecloud::AccountServer::deliverCallback(
        port, R"({"action":"user","code":")" + server->issueLoginCode("mallory@example.com") + "\"}"));

    // A binding pending: a sign-in message is not what it waits for.
    visitPages = false;
    // Opens a binding, so the listener is running but waits only for a drive message.
    session->driveAuthorizedWithName("dropbox");
    ASSERT_TRUE(waitFor([&] { return session->callbackListener().isListening(); }));
    ASSERT_TRUE(fakecloud::AccountServer::deliverCallback(
        port, R"({"action":"user","code":")" + server->issueLoginCode("mallory@example.com") + "\"}"));
    // A message that changes nothing leaves nothing to wait for, so the test pauses before
    // checking that nothing happened.
    QTest::qWait(300);
    EXPECT_TRUE(account("/auth/login/code").empty());
    EXPECT_EQ(delegate->events.size(), before);
    EXPECT_EQ(server->userOfToken(session->userLoginToken().toStdString()), "ann@example.com");
    // The wrong kind of message leaves the binding still pending.
    EXPECT_TRUE(session->callbackListener().isListening());
}

// Raw HTTP requests sent to the listener: an over-long request line with a message in it, or a
// request line split over two writes. They must leave both pending flows in place and change
// nothing. Only the pages the program opened may finish them.
TEST_F(AccountTest, APageGivesItsMessageOnlyInTheBodyOfARequestWhoseHeadHasEnded)
{
    using Action = BrowserCallbackListener::Action;
    // The second account whose codes appear in the raw requests.
    server->addUser("mallory@example.com", "pw");
    signIn("ann@example.com");
    // On the account's list but not yet in the program: a binding message naming it links it.
    const std::string unlinked = server->addLinkedDrive("ann@example.com", linkedDrive("pcloud", nowSeconds() + 3600));
    visitPages = false;
    // The listener object is held by reference, so its pending counts can be read between
    // requests.
    BrowserCallbackListener& listener = session->callbackListener();
    // Makes sure one drive binding and one browser sign-in are pending before each request,
    // re-opening whichever has ended. The binding is awaited; the sign-in's wait is checked at
    // once. ASSERTs inside the lambda only return from it, hence ASSERT_NO_FATAL_FAILURE where it
    // is called.
    auto openWaits = [&] {
        if (listener.pendingCount(Action::Drive) == 0) {
            session->driveAuthorizedWithName("box");
            ASSERT_TRUE(waitFor([&] { return listener.pendingCount(Action::Drive) == 1; }));
        }
        if (listener.pendingCount(Action::User) == 0)
            session->userLoginWithThird("google", true);
        ASSERT_EQ(listener.pendingCount(Action::User), 1);
    };

    // What a page of any site can make a browser send: an address longer than one read,
    // or a request line that comes in two pieces, with the message early in it.
    auto malloryCode = [&] {
        // Issues a fresh code for the second account on each call, so no two requests reuse one.
        return "{action:user,code:" + QByteArray::fromStdString(server->issueLoginCode("mallory@example.com")) + "}";
    };
    const QByteArray bindMessage = "{action:drive,id:" + QByteArray::fromStdString(unlinked) + "}";
    // "&p=" followed by kMaxMessageBytes bytes of padding, so each request line runs past the
    // listener's message limit, with the message placed before the padding.
    const QByteArray beyondOneRead = "&p=" + QByteArray(BrowserCallbackListener::kMaxMessageBytes, 'a');
    // plainHead closes the request head with the blank line. foreignHead also names another site
    // as Origin and sends a text/plain body.
    const QByteArray plainHead = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray foreignHead =
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://evil.example\r\nContent-Type: text/plain\r\n\r\n";
    // A named request, sent as separate writes in the listed order.
    struct Form {
        const char* name;
        std::vector<QByteArray> pieces;
    };
    // The last form sends the request line, with its message, as a first write without a head end,
    // and the rest as a second write.
    const Form forms[] = {
        {"a long GET", {"GET /?" + malloryCode() + beyondOneRead + plainHead}},
        {"a long POST from another site", {"POST /?" + malloryCode() + beyondOneRead + foreignHead + malloryCode()}},
        {"a long binding GET", {"GET /?" + bindMessage + beyondOneRead + plainHead}},
        {"a POST whose request line comes in two pieces", {"POST /?" + malloryCode(), foreignHead + malloryCode()}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        ASSERT_NO_FATAL_FAILURE(openWaits());
        const size_t events = delegate->events.size();
        // Waits for the listener to close the connection, so the checks below see its final state.
        ASSERT_TRUE(sendInPiecesAndWaitForClose(port, form.pieces));
        EXPECT_EQ(listener.pendingCount(Action::User), 1);
        EXPECT_EQ(listener.pendingCount(Action::Drive), 1);
        EXPECT_EQ(delegate->events.size(), events);
    }
    // None of the four requests led to a code exchange, and the session still belongs to Ann.
    EXPECT_TRUE(account("/auth/login/code").empty());
    EXPECT_EQ(server->userOfToken(session->userLoginToken().toStdString()), "ann@example.com");

    // The pages the program opened still finish both flows.
    auto lastOpened = [&](const QString& path) {
        auto it = std::find_if(opened.rbegin(), opened.rend(), [&](const QString& url) { return url.contains(path); });
        return it == opened.rend() ? std::string() : it->toStdString();
    };
    // Visiting the real bind page links a new "box" drive.
    server->openInBrowser(lastOpened("/signin/bind/box"));
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::BindDrive) == 1; }));
    EXPECT_TRUE(driveWithID(*session, server->linkedDrives("ann@example.com").back().id));
    // The pcloud drive named in the long binding request is still not in the program.
    EXPECT_FALSE(driveWithID(*session, unlinked));
    // The emulated browser page signs in as Ann, so the session's account does not change.
    server->setBrowserSignInUser("ann@example.com");
    const size_t before = delegate->events.size();
    server->openInBrowser(lastOpened("/signin/auth/google"));
    ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(before); }));
    // The one code exchange is the one from the page the program opened.
    EXPECT_EQ(account("/auth/login/code").size(), 1u);
    // With both flows done, the listener stops.
    EXPECT_FALSE(listener.isListening());
}

// The bind page is served from a second server. The listener accepts a binding message posted from
// that page's exact origin, and refuses the same message from another site or from the same port
// under another scheme or host name.
TEST_F(AccountTest, ABindingPageOnAnOriginOfItsOwnLinksItsDriveAndAThirdOriginIsRefused)
{
    // The provider's page host: the account server's binding reply names it.
    fakecloud::FakeCloud provider;
    ASSERT_TRUE(provider.start());
    // The account server's binding reply points the browser at the provider's host instead of its
    // own.
    server->serveBindingPagesOn(provider);
    signIn("ann@example.com");
    const std::string unlinked = server->addLinkedDrive("ann@example.com", linkedDrive("pcloud", nowSeconds() + 3600));
    visitPages = false;
    session->driveAuthorizedWithName("box");
    ASSERT_TRUE(waitFor([&] { return session->callbackListener().isListening(); }));
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0].startsWith(QString::fromStdString(provider.baseUrl()) + "/signin/bind/box?state="));

    const QByteArray message = R"({"action":"drive","id":")" + QByteArray::fromStdString(unlinked) + "\"}";
    // Another site, and the page host's address under another scheme or host name.
    const QByteArray providerPort = QByteArray::number(provider.port());
    for (const QByteArray& origin : {QByteArray("https://evil.example"), "https://127.0.0.1:" + providerPort,
                                     "http://localhost:" + providerPort}) {
        SCOPED_TRACE(origin.toStdString());
        // Each POST is answered and closed, but the pending binding stays, with no success or
        // failure reported.
        ASSERT_TRUE(sendAndWaitForClose(port, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + origin +
                                                  "\r\nContent-Type: text/plain\r\n\r\n" + message));
        EXPECT_EQ(session->callbackListener().pendingCount(), 1);
    }
    EXPECT_EQ(delegate->count("success", AccountResultType::BindDrive), 0);
    EXPECT_EQ(delegate->count("failure", AccountResultType::BindDrive), 0);

    // The page the program opened still completes the binding with a new "box" drive.
    server->openInBrowser(opened[0].toStdString());
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::BindDrive) == 1; }));
    const auto linked = server->linkedDrives("ann@example.com");
    auto drive = driveWithID(*session, linked.back().id);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->driveType(), "box");
    // The message's pcloud id was never linked.
    EXPECT_FALSE(driveWithID(*session, unlinked));
    EXPECT_FALSE(session->callbackListener().isListening());
    // The emulated browser's visit must also end, within ten seconds.
    EXPECT_TRUE(server->waitForBrowser(10s));
}

// Runs a browser sign-in once for each callback style the server can send. Both must end in a code
// sign-in as Carol with a fresh 32-hex-digit state, and the state must be echoed back in the
// message.
TEST_F(AccountTest, BrowserSignInEndsInACodeSignIn)
{
    server->addUser("carol@example.com", "pw");
    server->addLinkedDrive("carol@example.com", linkedDrive("onedrive", nowSeconds() + 3600));
    server->setBrowserSignInUser("carol@example.com");
    // Collects each round's state, so the two rounds can be checked for different states.
    QStringList states;
    for (auto style : {fakecloud::AccountServer::CallbackStyle::Json, fakecloud::AccountServer::CallbackStyle::Flat}) {
        server->setCallbackStyle(style);
        const size_t before = delegate->events.size();
        // Cleared, so that opened[0] is this round's page.
        opened.clear();
        session->userLoginWithThird("google", true);
        ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(before); }));

        ASSERT_EQ(opened.size(), 1u);
        const QUrl page(opened[0]);
        EXPECT_EQ(page.adjusted(QUrl::RemoveQuery).toString(), QString::fromStdString(cloud.baseUrl()) + "/signin/auth/google");
        const QUrlQuery query(page);
        EXPECT_EQ(query.queryItemValue("app"), "drive-mac");
        const QString state = query.queryItemValue("state");
        // Example: a state of 32 lowercase hex digits matches; an uppercase digit or 31 characters
        // does not.
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(state).hasMatch()) << state.toStdString();
        states << state;
        // The page echoed it: the strict road.
        const auto* message = delegate->last("success", AccountResultType::ThirdLogin);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->value.toMap().value("action").toString(), "user");
        EXPECT_FALSE(message->value.toMap().value("code").toString().isEmpty());
        EXPECT_EQ(message->value.toMap().value("state").toString(), state);
        EXPECT_EQ(server->userOfToken(session->userLoginToken().toStdString()), "carol@example.com");
        EXPECT_EQ(session->driveArray().size(), 1u);
        EXPECT_FALSE(session->callbackListener().isListening());
        // Signing out before the next round stops the listener and clears the token.
        session->userLogout();
    }
    // One code exchange per style, two in all.
    EXPECT_EQ(account("/auth/login/code").size(), 2u);
    EXPECT_NE(states[0], states[1]);
}

// Messages with a wrong state, or with the right state from another or "null" origin, are all
// dropped without a code exchange. The listener keeps waiting until the opened page answers.
TEST_F(AccountTest, ABrowserSignInTakesNoCodeButTheOneItsOwnPageHandsBack)
{
    server->addUser("carol@example.com", "pw");
    server->addUser("mallory@example.com", "pw");
    server->setBrowserSignInUser("carol@example.com");
    // The page is not visited until the test opens it at the end.
    visitPages = false;
    session->userLoginWithThird("google", true);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(session->callbackListener().isListening());
    // The state this flow put into the page's address.
    const QByteArray state = QUrlQuery(QUrl(opened[0])).queryItemValue("state").toLatin1();
    // The account site's own address, used as an Origin header with a wrong state.
    const QByteArray site = QByteArray::fromStdString(cloud.baseUrl());

    // Another account's code, sent by a local program or posted by a page of another
    // site: with a state not this flow's, or with its state from another origin.
    auto forged = [&](const QByteArray& origin, const QByteArray& withState) {
        // Builds a POST carrying the second account's fresh code and the given state. The Origin
        // header is left out when the origin is empty.
        const QByteArray body = R"({"action":"user","code":")" +
                                QByteArray::fromStdString(server->issueLoginCode("mallory@example.com")) +
                                R"(","state":")" + withState + "\"}";
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (origin.isEmpty() ? QByteArray() : "Origin: " + origin + "\r\n") +
               "Content-Type: text/plain\r\n\r\n" + body;
    };
    // A well-formed but wrong state with no Origin; a wrong state from the account site; the right
    // state from another site; and the right state from the "null" origin.
    for (const QByteArray& request : {forged({}, "0123456789abcdef0123456789abcdef"), forged(site, "guess"),
                                      forged("https://evil.example", state), forged("null", state)}) {
        SCOPED_TRACE(request.toStdString());
        ASSERT_TRUE(sendAndWaitForClose(port, request));
    }
    EXPECT_TRUE(account("/auth/login/code").empty());
    EXPECT_EQ(delegate->count("success", AccountResultType::ThirdLogin), 0);
    EXPECT_TRUE(session->callbackListener().isListening());

    // The page the program opened still signs its user in.
    const size_t before = delegate->events.size();
    // The real page returns Carol's code with the right state, and that is the one exchange.
    server->openInBrowser(opened[0].toStdString());
    ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(before); }));
    EXPECT_EQ(server->userOfToken(session->userLoginToken().toStdString()), "carol@example.com");
    EXPECT_EQ(account("/auth/login/code").size(), 1u);
}

// With three drives, a pending binding and a slow profile request, signing out must report three
// drive sign-outs and then the session's, clear every piece of session state, stop requests and
// the listener, and refuse later account calls.
TEST_F(AccountTest, SignOutClosesWhatTheSessionOpened)
{
    signIn("ann@example.com", 3);
    visitPages = false;
    session->driveAuthorizedWithName("box");
    ASSERT_TRUE(waitFor([&] { return session->callbackListener().isListening(); }));
    // Delays the profile reply by 5 s, so the request is still running when the session signs out.
    cloud.injectFault("GET", "/account/api/user", lateAnswer(5s));
    session->userInfo();
    EXPECT_GE(session->runningRequestCount(), 1);

    const size_t before = delegate->events.size();
    session->userLogout();

    // Four events: one "logout" for each of the three drives, then the session's own as the last
    // one.
    ASSERT_EQ(delegate->events.size(), before + 4);
    for (size_t i = before; i < before + 3; ++i) {
        EXPECT_EQ(delegate->events[i].kind, "logout");
        EXPECT_NE(delegate->events[i].drive, session);
    }
    EXPECT_EQ(delegate->events.back().kind, "logout");
    EXPECT_EQ(delegate->events.back().drive, session);
    EXPECT_TRUE(session->driveArray().empty());
    EXPECT_TRUE(session->userLoginToken().isEmpty());
    EXPECT_FALSE(session->loginEntity());
    EXPECT_FALSE(session->accessHistory());
    EXPECT_FALSE(session->callbackListener().isListening());
    EXPECT_EQ(session->runningRequestCount(), 0);
    QTest::qWait(300);
    EXPECT_EQ(delegate->events.size(), before + 4);  // the stopped profile request reports nothing
    // The listener has stopped, so a delivery to its port no longer succeeds.
    EXPECT_FALSE(fakecloud::AccountServer::deliverCallback(port, R"({"action":"drive","id":"x"})"));

    // Signed out: nothing is sent for the profile, the activation mail or feedback.
    cloud.clearRequests();
    session->userInfo();
    session->sendActiveEmail();
    // Feedback says it failed, so that its window does not wait for ever.
    int feedbackFailures = 0;
    // Feedback calls its failure callback, never its success one.
    session->sendLogWithTitle("t", "d", {}, [](auto) { FAIL(); }, [&](auto) { ++feedbackFailures; });
    auto attachment = std::make_shared<CLXDriveModel>();
    attachment->setLocalPath("/nonexistent/file.log");
    // The attachment upload fails too, with its failure callback and no request sent.
    session->sendLogWithUploadFile(attachment, "feedback", [](auto) { FAIL(); }, {}, [&](auto) { ++feedbackFailures; });
    // The redirect request calls neither callback once signed out.
    session->userAutoLoginRedirectURL("https://www.example.com", [](auto) { FAIL(); }, [](auto) { FAIL(); });
    QTest::qWait(200);
    EXPECT_EQ(feedbackFailures, 2);
    // No account request of any path was sent after sign-out.
    EXPECT_TRUE(account("/.*").empty());
}

// A refused token on ordinary calls is reported once per call through the broadcast counter, and
// not as a failure event. Feedback gets both. Sign-in and code sign-in report their own failures
// and add nothing to the broadcast.
TEST_F(AccountTest, RefusedAccountTokenIsBroadcastExceptBySignIn)
{
    signIn("ann@example.com", 1);
    const size_t before = delegate->events.size();
    server->refuseToken(session->userLoginToken().toStdString());

    // Four calls, four refusals: the counter must reach 4.
    session->refreshCurrentUserDrive();
    session->userInfo();
    session->sendActiveEmail();
    session->driveTopIndexWithDrive(session->driveArray()[0]);
    ASSERT_TRUE(waitFor([&] { return userTokenInvalidCount == 4; }));
    // Gives any late failure event time to arrive before the events are checked.
    QTest::qWait(100);
    for (size_t i = before; i < delegate->events.size(); ++i)
        EXPECT_NE(delegate->events[i].kind, "failure") << delegate->events[i].type.toStdString();
    // Feedback hears the refusal as well, besides the broadcast.
    bool feedbackFailed = false;
    // Feedback's failure callback runs, and the broadcast count rises to 5.
    session->sendLogWithTitle("t", "long enough", {}, [](auto) { FAIL(); }, [&](auto) { feedbackFailed = true; });
    ASSERT_TRUE(waitFor([&] { return feedbackFailed && userTokenInvalidCount == 5; }));

    // A 401 on sign-in is a Login failure, not a broadcast.
    cloud.injectFault("POST", "/account/api/auth/login", statusFault(401, R"({"message":"Unauthenticated."})"));
    session->userLoginWithEmail("ann@example.com", "secret-pw", false, {}, false);
    ASSERT_TRUE(waitFor([&] { return delegate->count("failure", AccountResultType::Login) == 1; }));
    // A 462 on code sign-in ends as a ThirdLogin failure, and the count stays at 5.
    cloud.injectFault("POST", "/account/api/auth/login/code", statusFault(462, R"({"errors":{"token":["expired"]}})"));
    session->userLoginWithCode("whatever");
    ASSERT_TRUE(waitFor([&] { return delegate->count("failure", AccountResultType::ThirdLogin) == 1; }));
    EXPECT_EQ(userTokenInvalidCount, 5);
}

// createDrive turns a record into a drive by its "service" word, with the session's account token.
// Expiry handling depends on the case. A known id only takes the new token. A service with no
// registered drive class makes nothing.
TEST_F(AccountTest, LinkedDriveRecordsBecomeDrivesByTheirServiceWord)
{
    // Every drive made below must carry this account token.
    session->setUserLoginToken("account-token");
    const int64_t later = nowSeconds() + 600;
    // Whether the record makes a drive and, if so, the expiry in seconds it must end up with.
    struct Case {
        QVariantMap record;
        bool made;
        std::optional<int64_t> expiry;  // none: no expiry
    };
    // Dropbox with a numeric expiry keeps none. Google without a timestamp gets 0, a valid date at
    // the epoch. OneDrive's string timestamp is parsed to `later`. The last two services make no
    // drive.
    const std::vector<Case> cases{
        {{{"id", "d1"}, {"service", "dropbox"}, {"token", "t1"}, {"expires_timestamp", qint64(later)}}, true, std::nullopt},
        {{{"id", "d3"}, {"service", "google"}, {"token", "t3"}}, true, 0},
        {{{"id", "d4"}, {"service", "onedrive"}, {"token", "t4"}, {"expires_timestamp", QString::number(later)}}, true, later},
        {{{"id", "d5"}, {"service", "iclouddrive"}, {"token", "t5"}}, false, std::nullopt},
        {{{"id", "d6"}, {"service", "facebook"}, {"token", "t6"}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.value("service").toString().toStdString());
        // Returns false for every record here, whether or not a drive is made; the call below with
        // a known id returns true.
        EXPECT_FALSE(session->createDrive(c.record));
        auto drive = session->getSaveDrive(c.record.value("id").toString());
        ASSERT_EQ(bool(drive), c.made);
        if (!drive)
            continue;
        EXPECT_EQ(drive->userLoginToken(), "account-token");
        EXPECT_EQ(drive->accessToken(), c.record.value("token").toString());
        EXPECT_EQ(drive->expirationDate().isValid(), c.expiry.has_value());
        if (c.expiry) {
            EXPECT_EQ(drive->expirationDate().toSecsSinceEpoch(), *c.expiry);
        }
    }

    // A Dropbox record with a null expiry is due at once.
    const QDateTime start = Clock::now();
    session->createDrive({{"id", "d2"}, {"service", "dropbox"}, {"token", "t2"}, {"expires_timestamp", QVariant::fromValue(nullptr)}});
    auto dueNow = session->getSaveDrive("d2");
    ASSERT_TRUE(dueNow);
    EXPECT_GE(dueNow->expirationDate(), start);
    EXPECT_TRUE(dueNow->needsTokenRefresh());

    // A known id changes only that drive's access token.
    auto known = session->getSaveDrive("d3");
    known->setDriveName("Mine");
    EXPECT_TRUE(session->createDrive({{"id", "d3"}, {"service", "google"}, {"name", "Other"}, {"token", "fresh"}}));
    EXPECT_EQ(known->accessToken(), "fresh");
    EXPECT_EQ(known->driveName(), "Mine");
    EXPECT_EQ(known->expirationDate().toSecsSinceEpoch(), 0);

    // Without a registered drive class nothing is made.
    LinkedDriveRegistry::shared().unregisterFactory("box");
    EXPECT_FALSE(session->createDrive({{"id", "d7"}, {"service", "box"}}));
    EXPECT_FALSE(session->getSaveDrive("d7"));
}

// A reload takes the server's renewed token and its new drive and reports the added id. A move to
// the top follows the server's order. An unlink is applied only after a success. A rename is
// applied from the server's answer.
TEST_F(AccountTest, ReloadUnlinkTopAndRenameFollowTheServer)
{
    signIn("ann@example.com", 3);
    const auto linked = server->linkedDrives("ann@example.com");
    // Renews the first drive's token on the server, so the reload must bring "renewed".
    server->setProviderToken(linked[0].id, "renewed", nowSeconds() + 3600);
    const std::string added = server->addLinkedDrive("ann@example.com", linkedDrive("pcloud"));

    session->refreshCurrentUserDrive();
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::RefreshCloud) == 1; }));
    // The reload reports only the newly linked pcloud id as added.
    EXPECT_EQ(delegate->last("success", AccountResultType::RefreshCloud)->value.toMap().value("newAddCloudAry").toList(),
              QVariantList{QString::fromStdString(added)});
    EXPECT_EQ(driveWithID(*session, linked[0].id)->accessToken(), "renewed");
    // The three drives from sign-in plus the new one.
    ASSERT_EQ(session->driveArray().size(), 4u);

    // Moving the third drive to the top.
    auto third = session->driveArray()[2];
    session->driveTopIndexWithDrive(third);
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::SetTopIndex) == 1; }));
    EXPECT_EQ(session->driveArray()[0], third);
    EXPECT_TRUE(third->isSetTopIndex());
    // The server's list now also begins with that drive.
    EXPECT_EQ(server->linkedDrives("ann@example.com")[0].id, third->driveID().toStdString());

    // Unlinking waits for the server's word.
    auto victim = session->driveArray()[1];
    // A 500 on the first DELETE leaves the drive in place. The retry succeeds, so the fault
    // answers only that one request.
    cloud.injectFault("DELETE", "/account/api/drive/.*", statusFault(500, R"({"message":"down"})"));
    session->driveCancelAuthorizedWithName(victim);
    ASSERT_TRUE(waitFor([&] { return delegate->count("failure", AccountResultType::CancelAuth) == 1; }));
    EXPECT_TRUE(session->getSaveDrive(victim->driveID()));
    session->driveCancelAuthorizedWithName(victim);
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::CancelAuth) == 1; }));
    EXPECT_FALSE(session->getSaveDrive(victim->driveID()));
    EXPECT_EQ(session->driveArray().size(), 3u);

    // The drive takes the new name once the server confirms it.
    session->driveRenameAuthorizedWithName(third, "Holiday photos");
    ASSERT_TRUE(waitFor([&] { return delegate->count("success", AccountResultType::RenameAuth) == 1; }));
    EXPECT_EQ(third->driveName(), "Holiday photos");
}

// A stale third-party flag is cleared when a sign-in starts. Setting it while a sign-in runs turns
// that sign-in's end into the session's sign-out, with the token cleared.
TEST_F(AccountTest, AbandonedSignInEndsInSignOutAndALeftFlagReachesNoLaterSignIn)
{
    server->addUser("ann@example.com", "secret-pw");
    server->addLinkedDrive("ann@example.com", linkedDrive("google", nowSeconds() + 3600));
    // A flag left from an earlier attempt does not reach a sign-in started afterwards.
    session->setIsThirdLogin(true);
    session->userLoginWithEmail("ann@example.com", "secret-pw", false, {}, false);
    // Cleared as soon as the sign-in starts, before any reply.
    EXPECT_FALSE(session->isThirdLogin());
    ASSERT_TRUE(waitFor([&] { return sessionLoggedInSince(0); }));
    session->userLogout();
    const size_t before = delegate->events.size();

    // Given up while it runs: its end is a sign-out.
    session->userLoginWithEmail("ann@example.com", "secret-pw", false, {}, false);
    // Set while the second sign-in is under way.
    session->setIsThirdLogin(true);
    ASSERT_TRUE(waitFor([&] {
        return delegate->events.size() > before && delegate->events.back().kind == "logout" &&
               delegate->events.back().drive == session;
    }));
    // Two: one from the first sign-in and one from the abandoned one, whose drives were listed
    // before it ended in sign-out.
    EXPECT_EQ(delegate->count("success", AccountResultType::DriveCategory), 2);
    EXPECT_FALSE(sessionLoggedInSince(before));
    EXPECT_FALSE(session->isThirdLogin());
    EXPECT_TRUE(session->userLoginToken().isEmpty());
}

// Uploads a file, reports progress and the returned address, sends feedback naming that address
// without any delegate event, and asks for a signed-in redirect. A non-https redirect address is
// dropped from the reply.
TEST_F(AccountTest, FeedbackAttachmentsAndSignedInRedirect)
{
    signIn("ann@example.com");
    QTemporaryDir folder;
    const QString path = folder.filePath("console.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 4096-byte log gives the upload a body for the progress callback to report on.
    file.write(QByteArray(4096, 'l'));
    file.close();
    auto item = std::make_shared<CLXDriveModel>();
    item->setLocalPath(path);

    QString uploaded;
    int progressCalls = 0;
    session->sendLogWithUploadFile(
        item, "log", [&](const std::shared_ptr<DriveAPIResponse>& r) { uploaded = r->content().toMap().value("url").toString(); },
        [&](RequestProgress&) { ++progressCalls; }, [](auto) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return !uploaded.isEmpty(); }));
    // The server received the file under its own name.
    EXPECT_EQ(server->uploadedFileNames(), std::vector<std::string>{"console.log"});
    EXPECT_GT(progressCalls, 0);
    EXPECT_DOUBLE_EQ(item->progress(), 100.0);

    // The reply goes to the caller only: the delegate hears nothing of it.
    bool sent = false;
    // The uploaded address is passed as the feedback's file list, and it appears as the body's
    // "file" value.
    session->sendLogWithTitle("Title", "What happened", {uploaded}, [&](auto) { sent = true; }, [](auto) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return sent; }));
    EXPECT_EQ(delegate->count("success", AccountResultType::SendLog), 0);
    EXPECT_EQ(bodyOf(account("/feedback").back()).value("file").toStringList(), QStringList{uploaded});

    QVariantMap content;
    // The reply's url leads to the account site's auto-login page.
    session->userAutoLoginRedirectURL("https://www.example.com/pricing", [&](auto r) { content = r->content().toMap(); },
                                      [](auto) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return !content.isEmpty(); }));
    EXPECT_TRUE(content.value("url").toString().startsWith(QString::fromStdString(cloud.baseUrl()) + "/signin/auto_login"));

    // An address that is not secure is not handed on to the browser.
    cloud.route("POST", "/account/api/auth/auto_login", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url":"http://elsewhere.example/x"})", "application/json");
    });
    content.clear();
    bool answered = false;
    session->userAutoLoginRedirectURL("https://www.example.com/pricing", [&](auto r) {
        content = r->content().toMap();
        answered = true;
    }, [](auto) { FAIL(); });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    // The success callback still runs, but the reply no longer holds the "url" key.
    EXPECT_FALSE(content.contains("url"));
}
