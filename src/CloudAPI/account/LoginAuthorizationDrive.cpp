/*
 * Runs the account session: sign-up, sign-in by email and password or by a browser page, then
 * account clients, user info, linked drives and the drive category list, with each outcome
 * reported to the delegate under a result word. Every request goes through send or sendMultipart,
 * which record it in m_running and wrap its handlers with completion; that wrapper drops replies
 * for a destroyed session or for an older m_generation, which userLogout and
 * abandonCancelledSignIn raise. A sign-in runs acceptSignIn, then adoptSignIn, then completeSignIn
 * (clients, userInfo, getCurrentUserDrive), then getDriveCategoryList, and it ends in
 * finishSignIn. Browser pages are waited for by the owned BrowserCallbackListener, whose message
 * and timeout handlers lead to callbackArrived and callbackTimedOut. Linked drives are built from
 * account-server records by createDrive and kept in driveArray.
 */
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/account/OfflineTaskChannel.h"

#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/AccountServerAPI.h"
#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "core/ProviderDescriptor.h"
#include "CloudAPI/model/CLXDriveModel.h"
#include "core/Endpoints.h"
#include "core/UsageTracker.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Dispatch.h"
#include "platform/SecretStore.h"
#include "platform/Workspace.h"
#include "core/VariantShape.h"

#include <QJsonDocument>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

using VariantShape::isList;
using VariantShape::isMap;

using Action = BrowserCallbackListener::Action;

// Guards the factory table: setAccountClientFactory writes it and makeAccountClients copies it,
// each under this lock.
std::mutex& factoriesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One slot per AccountClient value, indexed by that value cast to size_t, so the enum's values
// must stay below 5; an empty slot makes makeAccountClients fall back to a plain BaseDrive.
std::array<LoginAuthorizationDrive::AccountClientFactory, 5>& clientFactories()
{
    static std::array<LoginAuthorizationDrive::AccountClientFactory, 5> factories;
    return factories;
}

// A drive signed in on this machine once kept its tokens in the secret store; nothing
// reads them, and a live refresh token must not stay behind its drive.
void forgetKeptTokens(const BaseDrive& drive)
{
    // The key is built from the type and then the ID, as "oauth-token/<type>/<id>", so it must
    // match the key under which the tokens were once kept.
    SecretStore::removeSecret(QStringLiteral("oauth-token/%1/%2").arg(drive.driveType(), drive.driveID()));
}

QVariant replyObject(const BaseRequest& request)
{
    // Text that is not JSON gives an empty value, so callers' toMap() is empty and textOf finds
    // nothing in it.
    return QJsonDocument::fromJson(request.responseData()).toVariant();
}

// A text field of a server record: absent or null gives no value.
QString textOf(const QVariant& value)
{
    // The three tests cover an absent key (invalid), a null variant, and the Nullptr-typed variant
    // that a JSON null becomes, so a JSON null never turns into text.
    if (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr)
        return {};
    return value.toString();
}

bool truthOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr)
        return false;
    // Past the null checks this is QVariant::toBool: a non-zero number is true, and a string is
    // true unless it is empty, "0" or "false".
    return value.toBool();
}

// "%ld---%@": the HTTP status and the error text, for usage events.
QString failureText(const BaseRequest& request)
{
    // For example, status 401 with the message "denied" gives "401---denied".
    return QStringLiteral("%1---%2").arg(request.responseStatusCode()).arg(DriveResponseClassifier::errorMessage(request));
}

void track(TrackerEventCategory category, TrackerEventAction action, TrackerLabelKind label,
           const QString& parameters = {})
{
    // Each usage event here carries the value 0 and the tracker's current custom dictionary.
    UsageTracker::event(category, action, label, parameters, 0, UsageTracker::getCustomDictionary());
}

// The usage event under which a request counts its outcome.
struct UsageEvent {
    TrackerEventCategory category;
    TrackerEventAction action;
};

void track(const UsageEvent& event, TrackerLabelKind label, const QString& parameters = {})
{
    track(event.category, event.action, label, parameters);
}

// Names are compared exactly, so any other spelling or provider gives no action, and
// userLoginWithCode then counts nothing for that sign-in.
std::optional<TrackerEventAction> thirdPartyAction(const QString& name)
{
    if (name == QLatin1String("google"))
        return TrackerEventAction::Google;
    if (name == QLatin1String("facebook"))
        return TrackerEventAction::Facebook;
    if (name == QLatin1String("twitter"))
        return TrackerEventAction::Twitter;
    return std::nullopt;
}

std::shared_ptr<DriveAPIResponse> successResponse(const BaseRequest& request)
{
    // Wraps the raw reply body as a success that keeps the HTTP status.
    return DriveAPIResponse::initWithResponseData(request.responseData(), DriveResponseCode::Success,
                                                  request.responseStatusCode());
}

QVariantMap failureInfo(const QString& message)
{
    // The one-key shape in which failures made on this side carry their text to the delegate and
    // to callbacks.
    return {{QStringLiteral("errorMessage"), message}};
}

using Handler = std::function<void(LoginAuthorizationDrive& self, BaseRequest& request)>;

// For requests that answer the caller with a DriveAPIResponse: a reply the server
// accepted goes to `success`, any other to `fail`.
Handler answerReply(DriveAPICallback success, DriveAPICallback fail)
{
    return [success, fail](LoginAuthorizationDrive& self, BaseRequest& finished) {
        // A reply that arrived can still be a failure: the classifier reads the reply itself, and
        // anything other than Success goes to `fail` with that code.
        const DriveResponseCode code = self.checkResponseTypeWithSuccess(finished);
        if (code == DriveResponseCode::Success) {
            if (success)
                success(successResponse(finished));
        } else if (fail) {
            fail(DriveResponseClassifier::failureResponse(finished, code));
        }
    };
}

// For the same requests: a failed exchange goes to `fail`, except a refused account
// token, which is broadcast instead.
Handler answerFailure(DriveAPICallback fail)
{
    return [fail](LoginAuthorizationDrive& self, BaseRequest& failed) {
        // A refused account token ends here without calling `fail`, so the caller of such a
        // request hears nothing for it.
        const DriveResponseCode code = self.checkResponseTypeWithFailed(failed);
        if (code == DriveResponseCode::TokenInvalid) {
            self.responseUserTokenInvalidWithNotify();
            return;
        }
        if (fail)
            fail(DriveResponseClassifier::failureResponse(failed, code));
    };
}

// Feedback requests: as answerFailure, and a refused token reaches `fail` as well, so
// the caller never waits for a reply that will not come.
Handler answerFailureAlways(DriveAPICallback fail)
{
    return [fail](LoginAuthorizationDrive& self, BaseRequest& failed) {
        const DriveResponseCode code = self.checkResponseTypeWithFailed(failed);
        // The broadcast and the call to `fail` both happen, broadcast first.
        if (code == DriveResponseCode::TokenInvalid)
            self.responseUserTokenInvalidWithNotify();
        if (fail)
            fail(DriveResponseClassifier::failureResponse(failed, code));
    };
}

// Reported on the next turn of the main loop, as a reply would be.
void failLater(const DriveAPICallback& fail, const QString& message)
{
    // Without a callback there is nothing to schedule.
    if (!fail)
        return;
    // Deferred so the failure never arrives inside the call that asked for it; the code
    // TokenInvalid with status 0 marks that no HTTP exchange took place.
    Dispatch::dispatchMain([fail, message] {
        fail(DriveAPIResponse::initWithResponseData(QVariant(failureInfo(message)), DriveResponseCode::TokenInvalid, 0));
    });
}

} // namespace

// How an account request reports to the delegate.
struct LoginAuthorizationDrive::Reporting {
    QString type;  // the result word of every report
    // Where every failure is counted, if anywhere.
    std::optional<UsageEvent> event = std::nullopt;
    // Sign-in reports every failure itself, a refused token included; other requests
    // broadcast a refused account token instead of reporting it.
    bool signIn = false;
};

void LoginAuthorizationDrive::setAccountClientFactory(AccountClient client, AccountClientFactory factory)
{
    // Affects only clients made at a later sign-in; clients already in m_clients keep the factory
    // they were made by.
    std::lock_guard lock(factoriesMutex());
    clientFactories()[static_cast<size_t>(client)] = std::move(factory);
}

LoginAuthorizationDrive::LoginAuthorizationDrive() : m_listener(std::make_unique<BrowserCallbackListener>())
{
    // Both handlers capture this, not a weak pointer; the destructor cancels every wait on the
    // listener this object owns.
    m_listener->setMessageHandler([this](Action action, const QVariantMap& message) { callbackArrived(action, message); });
    m_listener->setTimeoutHandler([this](Action action) { callbackTimedOut(action); });
}

LoginAuthorizationDrive::~LoginAuthorizationDrive()
{
    // Stops any browser wait still pending before the listener and this session go away.
    m_listener->cancelAll();
}

std::shared_ptr<LoginAuthorizationDrive> LoginAuthorizationDrive::self()
{
    // Needs the session to be owned by a shared_ptr: shared_from_this throws std::bad_weak_ptr
    // otherwise, so this must not be reached from the constructor.
    return std::static_pointer_cast<LoginAuthorizationDrive>(shared_from_this());
}

// ---------------------------------------------------------------------------
// Sending and reporting

RequestCompletionBlock LoginAuthorizationDrive::completion(RequestHandler handler)
{
    // A weak pointer, so a request in flight never keeps the session alive; the generation is the
    // one current when the request is sent.
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const quint64 generation = m_generation;
    return [weak, generation, handler](const std::shared_ptr<BaseRequest>& finished) {
        // The session is gone: the reply is dropped without running any handler.
        auto base = weak.lock();
        if (!base)
            return;
        auto& session = static_cast<LoginAuthorizationDrive&>(*base);
        auto& running = session.m_running;
        // Pruned before the generation test, so stale requests leave m_running as well.
        running.erase(std::remove(running.begin(), running.end(), finished), running.end());
        // For example, a request sent at generation 3 whose reply comes after a sign-out raised it
        // to 4 is dropped here.
        if (session.m_generation != generation)
            return;  // sent before a sign-out
        handler(session, *finished);
    };
}

void LoginAuthorizationDrive::send(const std::shared_ptr<BaseRequest>& request, RequestHandler onSuccess,
                                   RequestHandler onFailure)
{
    // Recorded before starting, so a completion that runs while the start is still under way finds
    // the request to remove, and stopRunningRequests can reach it.
    m_running.push_back(request);
    request->startWithCompletionBlockWithSuccess(completion(std::move(onSuccess)), completion(std::move(onFailure)));
}

void LoginAuthorizationDrive::sendMultipart(const std::shared_ptr<BaseRequest>& request, ConstructingBodyBlock body,
                                            RequestProgressBlock progress, RequestHandler onSuccess,
                                            RequestHandler onFailure)
{
    // Recorded before starting, for the same reason as in send.
    m_running.push_back(request);
    request->startWithCompletionBlockWithSuccess(completion(std::move(onSuccess)), std::move(body),
                                                 std::move(progress), completion(std::move(onFailure)));
}

void LoginAuthorizationDrive::stopRunningRequests()
{
    std::vector<std::shared_ptr<BaseRequest>> running;
    // Empties the member first: if stop() runs a completion, its erase works on the now-empty
    // member instead of the vector being looped over.
    running.swap(m_running);
    for (const auto& request : running)
        request->stop();
}

void LoginAuthorizationDrive::reportSuccess(const QString& type, const QVariant& reply)
{
    // Without a delegate the report is dropped.
    if (auto target = delegate())
        target->driveAPIRequestWithSuccessWithType(self(), reply, type);
}

void LoginAuthorizationDrive::reportFailure(const QString& type, const QVariantMap& userInfo)
{
    // A failed sign-in ends the chain a cancel was waiting for.
    if (type == AccountResultType::ThirdLogin || type == AccountResultType::Login)
        m_isThirdLogin = false;
    if (auto target = delegate())
        target->driveAPIRequestWithFailedWithType(self(), userInfo, type);
}

LoginAuthorizationDrive::RequestHandler LoginAuthorizationDrive::replyHandler(const Reporting& how, RequestHandler accepted)
{
    // Only a reply classified as Success reaches `accepted`; any other reply is counted (when
    // there is an event) and reported under the result word with the request's userInfo.
    return [how, accepted](LoginAuthorizationDrive& self, BaseRequest& finished) {
        if (self.checkResponseTypeWithSuccess(finished) != DriveResponseCode::Success) {
            if (how.event)
                track(*how.event, TrackerLabelKind::Failed, failureText(finished));
            self.reportFailure(how.type, finished.userInfo());
            return;
        }
        accepted(self, finished);
    };
}

LoginAuthorizationDrive::RequestHandler LoginAuthorizationDrive::failureHandler(const Reporting& how)
{
    return [how](LoginAuthorizationDrive& self, BaseRequest& failed) {
        // The failure is counted before the token test, so a refused token is still counted when
        // it is broadcast.
        const DriveResponseCode code = self.checkResponseTypeWithFailed(failed);
        if (how.event)
            track(*how.event, TrackerLabelKind::Failed, failureText(failed));
        if (!how.signIn && code == DriveResponseCode::TokenInvalid) {
            self.responseUserTokenInvalidWithNotify();
            return;
        }
        self.reportFailure(how.type, failed.userInfo());
    };
}

void LoginAuthorizationDrive::sendReporting(const std::shared_ptr<BaseRequest>& request, const Reporting& how,
                                            RequestHandler accepted)
{
    // Pairs the two handlers built from the same Reporting, so both outcomes report under one
    // result word.
    send(request, replyHandler(how, std::move(accepted)), failureHandler(how));
}

// The common account request: its reply goes to the delegate under one result word,
// and a refused account token is broadcast instead of reported.
void LoginAuthorizationDrive::sendReportingAs(const std::shared_ptr<BaseRequest>& request, const QString& type)
{
    sendReporting(request, {.type = type}, [type](LoginAuthorizationDrive& self, BaseRequest& finished) {
        self.reportSuccess(type, replyObject(finished));
    });
}

// ---------------------------------------------------------------------------
// Account

void LoginAuthorizationDrive::initLoginEntity(const QVariantMap& record)
{
    // A fresh entity each time, replacing the previous one whole; absent fields become empty text
    // or false.
    auto entity = std::make_shared<LoginAuthorizationDriveEntity>();
    entity->setNickName(textOf(record.value(QStringLiteral("nickname"))));
    entity->setFirstName(textOf(record.value(QStringLiteral("firstname"))));
    entity->setLastName(textOf(record.value(QStringLiteral("lastname"))));
    entity->setLanguage(textOf(record.value(QStringLiteral("lang"))));
    entity->setAvatar(textOf(record.value(QStringLiteral("avatar"))));
    entity->setEmail(textOf(record.value(QStringLiteral("email"))));
    entity->setPhone(textOf(record.value(QStringLiteral("phone"))));
    entity->setActive(truthOf(record.value(QStringLiteral("active"))));
    entity->setDisable(truthOf(record.value(QStringLiteral("disable"))));
    entity->setCountry(textOf(record.value(QStringLiteral("country"))));
    entity->setRegion(textOf(record.value(QStringLiteral("region"))));
    entity->setCity(textOf(record.value(QStringLiteral("city"))));
    entity->setIsFirst(truthOf(record.value(QStringLiteral("is_first"))));
    m_loginEntity = entity;
}

bool LoginAuthorizationDrive::adoptSignIn(const QVariantMap& reply)
{
    // Always the reply's own account: a token kept from an earlier sign-up (or sign-in)
    // must never carry on a sign-in of someone else.
    const QString token = textOf(reply.value(QStringLiteral("token")));
    // A reply without a token changes nothing: the old token, entity and drives stay as they were.
    if (token.isEmpty())
        return false;
    // Read before initLoginEntity replaces the entity.
    const QString previousEmail = m_loginEntity ? m_loginEntity->email() : QString();
    setUserLoginToken(token);
    initLoginEntity(reply);
    if (!previousEmail.isEmpty() && previousEmail != m_loginEntity->email())
        driveArray().clear();
    // Each remaining drive carries the new account token from here on.
    for (const auto& drive : driveArray())
        drive->setUserLoginToken(token);
    return true;
}

void LoginAuthorizationDrive::userRegisterWithEmail(const QString& email, const QString& password,
                                                    const QString& confirmPassword)
{
    auto request = std::make_shared<RegisterAPI>();
    request->initWithEmailWithPasswordWithConfirmPassword(email, password, confirmPassword);
    const UsageEvent event{TrackerEventCategory::Register, TrackerEventAction::Register};
    // With signIn set, a refused token during sign-up is reported as a Register failure instead of
    // being broadcast.
    sendReporting(request, {.type = AccountResultType::Register, .event = event, .signIn = true},
                  [event](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      const QVariantMap reply = replyObject(finished).toMap();
                      track(event, TrackerLabelKind::Success, textOf(reply.value(QStringLiteral("email"))));
                      // The token is kept for the sign-in that follows; no clients and no drives yet.
                      if (!self.adoptSignIn(reply)) {
                          self.reportFailure(AccountResultType::Register, finished.userInfo());
                          return;
                      }
                      self.reportSuccess(AccountResultType::Register, reply);
                  });
}

void LoginAuthorizationDrive::userLoginWithEmail(const QString& email, const QString& password, bool isRemember,
                                                 const QString& g2fCode, bool isNeedCode)
{
    // Runs first, so a sign-in the view gave up on cannot end by signing out the one started here.
    abandonCancelledSignIn();
    auto request = std::make_shared<LoginAPI>();
    // The request form follows isNeedCode, while the counted action below follows whether g2fCode
    // is empty.
    if (isNeedCode)
        request->initWithEmailWithPasswordWithGoogle2FCode(email, password, g2fCode);
    else
        request->initWithEmail(email, password);
    const TrackerEventAction action =
        g2fCode.isEmpty() ? TrackerEventAction::SignIn : TrackerEventAction::TwofactorAuthentication;
    // Failures are counted under the plain SignIn action, whichever action a success would be
    // counted under.
    const UsageEvent failures{TrackerEventCategory::SignIn, TrackerEventAction::SignIn};
    // A handler of its own instead of failureHandler, so that a request for the two-step code is
    // reported but not counted.
    send(
        request,
        replyHandler({.type = AccountResultType::Login, .event = failures},
                     [action, isRemember](LoginAuthorizationDrive& self, BaseRequest& finished) {
                         // The label parameter is "Remember" only when the user asked to be
                         // remembered, otherwise empty.
                         track(TrackerEventCategory::SignIn, action, TrackerLabelKind::Success,
                               isRemember ? QStringLiteral("Remember") : QString());
                         self.acceptSignIn(AccountResultType::Login, finished);
                     }),
        [failures](LoginAuthorizationDrive& self, BaseRequest& failed) {
            // Sign-in reports every failure itself, a refused token included; a request
            // for the two-step code is no failure worth counting.
            if (self.checkResponseTypeWithFailed(failed) != DriveResponseCode::TwoStepCodeRequired)
                track(failures, TrackerLabelKind::Failed, failureText(failed));
            self.reportFailure(AccountResultType::Login, failed.userInfo());
        });
}

void LoginAuthorizationDrive::userLoginWithThird(const QString& thirdPartyName, bool isLogin)
{
    abandonCancelledSignIn();
    // One browser sign-in at a time: the page opened last is the one waited for.
    endBrowserSignInWait();
    // Kept for userLoginWithCode, which picks its usage category and action from these two.
    m_thirdPartyName = thirdPartyName;
    m_isLoginModule = isLogin;
    // A state of this flow alone: the page echoes it, so a code sent by anyone else is
    // told apart from the one this page hands back.
    const QString state = QString::fromLatin1(Crypto::randomBytes(16).toHex());
    // The page address is the sign-in page, then "/auth/", the provider's path segment, and the
    // app and state query.
    const QUrl url(Endpoints::signInPage() + QStringLiteral("/auth/") + AccountServerAPI::pathSegment(thirdPartyName) +
                   QStringLiteral("?app=drive-mac&state=") + state);
    // Zero when the page could not be opened; endBrowserSignInWait then has nothing to cancel.
    m_browserSignInTicket = openInBrowser(url, Action::User, AccountResultType::ThirdLogin, state);
}

void LoginAuthorizationDrive::endBrowserSignInWait()
{
    // Zero means no wait is held, so only a real ticket is cancelled.
    if (m_browserSignInTicket)
        m_listener->cancelWait(m_browserSignInTicket);
    m_browserSignInTicket = 0;
}

void LoginAuthorizationDrive::abandonCancelledSignIn()
{
    // Acts only while m_isThirdLogin is set; otherwise a sign-in in progress is left alone.
    if (!m_isThirdLogin)
        return;
    // The sign-in the view gave up on would otherwise end in a sign-out of the one
    // starting now; while it still runs its replies are dropped.
    m_isThirdLogin = false;
    // With nothing in flight no reply can arrive, so the generation is kept.
    if (!m_running.empty()) {
        // Raised before stopping, so any completion that stopping runs already sees the new
        // generation and drops its reply.
        ++m_generation;
        stopRunningRequests();
    }
}

void LoginAuthorizationDrive::userLoginWithCode(const QString& code)
{
    auto request = std::make_shared<LoginCodeAPI>();
    request->initWithUserLoginCode(code);
    // m_isLoginModule, set by userLoginWithThird, decides whether this counts as a sign-in or a
    // sign-up.
    const TrackerEventCategory category = m_isLoginModule ? TrackerEventCategory::SignIn : TrackerEventCategory::Register;
    // Counted only for a known provider.
    std::optional<UsageEvent> event;
    if (const std::optional<TrackerEventAction> action = thirdPartyAction(m_thirdPartyName))
        event = UsageEvent{category, *action};
    // With signIn set, a refused token is reported as a ThirdLogin failure rather than broadcast.
    sendReporting(request, {.type = AccountResultType::ThirdLogin, .event = event, .signIn = true},
                  [event](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      if (event)
                          track(*event, TrackerLabelKind::Success);
                      self.acceptSignIn(AccountResultType::ThirdLogin, finished);
                  });
}

void LoginAuthorizationDrive::makeAccountClients()
{
    // Copied under the lock and called outside it, so a factory that calls setAccountClientFactory
    // does not lock the same non-recursive mutex twice.
    std::array<AccountClientFactory, 5> factories;
    {
        std::lock_guard lock(factoriesMutex());
        factories = clientFactories();
    }
    for (size_t i = 0; i < m_clients.size(); ++i) {
        // A slot with no factory, or a factory that returns null, yields a plain BaseDrive, so
        // every client slot is filled.
        std::shared_ptr<BaseDrive> made = factories[i] ? factories[i]() : nullptr;
        if (!made)
            made = std::make_shared<BaseDrive>();
        // Each client carries the account token adopted by the sign-in that made it.
        made->setUserLoginToken(userLoginToken());
        m_clients[i] = made;
    }
}

void LoginAuthorizationDrive::acceptSignIn(const QString& type, BaseRequest& finished)
{
    // A reply without a token is a failure under the caller's result word, and the chain stops
    // here.
    if (!adoptSignIn(replyObject(finished).toMap())) {
        reportFailure(type, finished.userInfo());
        return;
    }
    completeSignIn();
}

void LoginAuthorizationDrive::completeSignIn()
{
    // Clients first, so they hold the token; the user info and drive list requests then go out
    // back to back, and the list reply leads on to the category list and finishSignIn.
    makeAccountClients();
    userInfo();
    getCurrentUserDrive();
}

void LoginAuthorizationDrive::finishSignIn()
{
    // A browser sign-in still waited for ends silently once someone is signed in.
    endBrowserSignInWait();
    // The chain ran to its end after the view gave up on it.
    if (m_isThirdLogin) {
        // The sign-in view gave up on this sign-in meanwhile.
        m_isThirdLogin = false;
        // Signs out what the sign-in just set up, including every drive's logout report.
        userLogout();
        return;
    }
    if (auto target = delegate())
        target->driveDidLogIn(self());
    m_isThirdLogin = false;
}

void LoginAuthorizationDrive::userInfo()
{
    // Without an account token nothing is sent and nothing is reported.
    if (!isUserLogin())
        return;
    auto request = std::make_shared<UserInfoAPI>();
    request->initWithUserLoginToken(userLoginToken());
    sendReportingAs(request, AccountResultType::UserInfo);
}

void LoginAuthorizationDrive::sendActiveEmail()
{
    // Without an account token nothing is sent and nothing is reported.
    if (!isUserLogin())
        return;
    auto request = std::make_shared<SendActiveEmailAPI>();
    request->initWithUserLoginToken(userLoginToken());
    sendReportingAs(request, AccountResultType::SendEmail);
}

void LoginAuthorizationDrive::userLogout()
{
    track(TrackerEventCategory::SignOut, TrackerEventAction::SignOut, TrackerLabelKind::Success);
    // Nothing the session started outlives it: replies still on their way are dropped
    // and a browser flow still waiting stops listening.
    ++m_generation;
    stopRunningRequests();
    m_listener->cancelAll();
    closeConnectOfflineTask();

    // Copies taken before the list is cleared, so every drive present at sign-out is told it
    // logged out and has its kept tokens forgotten.
    const auto target = delegate();
    const auto drives = driveArray();
    if (target) {
        for (const auto& drive : drives)
            target->driveDidLogOut(drive);
    }
    for (const auto& drive : drives)
        forgetKeptTokens(*drive);
    // The account, its clients and its drives go before userDidLogout; the session itself is
    // reported logged out last.
    m_loginEntity.reset();
    for (auto& client : m_clients)
        client.reset();
    driveArray().clear();
    userDidLogout();
    if (target)
        target->driveDidLogOut(self());
}

void LoginAuthorizationDrive::openConnectOfflineTask()
{
    // Made on the first open only and then reused; the channel holds a weak pointer, so it does
    // not keep the session alive.
    if (!m_taskChannel)
        m_taskChannel = std::make_unique<OfflineTaskChannel>(std::weak_ptr<BaseDrive>(self()));
    m_taskChannel->openConnectOfflineTask();
}

void LoginAuthorizationDrive::closeConnectOfflineTask()
{
    // Before the first open there is no channel, and closing or sending does nothing.
    if (m_taskChannel)
        m_taskChannel->closeConnectOfflineTask();
}

void LoginAuthorizationDrive::sendMsgOfflineTaskID(const QString& taskID)
{
    if (m_taskChannel)
        m_taskChannel->sendMsgOfflineTaskID(taskID);
}

// ---------------------------------------------------------------------------
// Linked drives

QDateTime LoginAuthorizationDrive::timestampToDate(const QVariantMap& record)
{
    const QVariant value = record.value(QStringLiteral("expires_timestamp"));
    qint64 seconds = 0;
    // An absent or null value leaves 0, the epoch itself, so such a drive reads as long expired.
    if (value.isValid() && !value.isNull() && value.metaType().id() != QMetaType::Nullptr) {
        bool ok = false;
        // A numeric string is trimmed first, so " 1700000000 " gives 1700000000 seconds.
        seconds = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok)
                                                               : value.toLongLong(&ok);
        if (!ok)
            seconds = qint64(value.toDouble());
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

bool LoginAuthorizationDrive::createDrive(const QVariantMap& record)
{
    const QString id = textOf(record.value(QStringLiteral("id")));
    const QString service = textOf(record.value(QStringLiteral("service")));
    // A known ID only refreshes the access token of every drive with that ID; name, capacity and
    // expiry stay, and an absent token sets an empty one. Only this case returns true.
    if (checkIsConstainDrive(id)) {
        const QString token = textOf(record.value(QStringLiteral("token")));
        for (const auto& drive : driveArray()) {
            if (drive->driveID() == id)
                drive->setAccessToken(token);
        }
        return true;
    }
    // The service text is cut to 40 characters in the log.
    if (!LinkedDriveRegistry::isLinkedService(service)) {
        spdlog::info("Linked drive skipped: the service \"{}\" is not one this program links",
                     service.left(40).toStdString());
        return false;
    }
    // The registry may have no class for a service it calls linked; the record is then skipped and
    // false returned.
    std::shared_ptr<BaseDrive> drive = LinkedDriveRegistry::shared().makeDrive(service);
    if (!drive) {
        spdlog::warn("No drive class is registered for the service \"{}\"", service.toStdString());
        return false;
    }
    // The record's name serves as both the drive name and its display name.
    const QString name = textOf(record.value(QStringLiteral("name")));
    drive->setUserLoginToken(userLoginToken());
    drive->setDriveID(id);
    drive->setDriveName(name);
    drive->setDriveEmail(textOf(record.value(QStringLiteral("email"))));
    drive->setDisplayName(name);
    drive->setDriveType(service);
    drive->setDriveTotalCapacity(textOf(record.value(QStringLiteral("total"))));
    drive->setDriveUsedCapacity(textOf(record.value(QStringLiteral("used"))));
    drive->setAccessToken(textOf(record.value(QStringLiteral("token"))));
    drive->takeLinkedDriveRecord(record);
    const ProviderDescriptor* row = ProviderRegistry::find(service);
    // For providers marked this way, a missing expiry means refresh before first use, so the
    // expiry is set to now.
    if (row && row->tokenDueWithoutExpiry) {
        // Such a token without an expiry is refreshed before its first use.
        const QVariant expiry = record.value(QStringLiteral("expires_timestamp"));
        if (!expiry.isValid() || expiry.isNull() || expiry.metaType().id() == QMetaType::Nullptr)
            drive->setExpirationDate(Clock::now());
    } else {
        // Any other provider takes the record's expiry; a missing one gives the epoch, so the
        // drive reads as expired.
        drive->setExpirationDate(timestampToDate(record));
    }
    // Appended only after it is fully set up, so nothing reads a half-made drive from driveArray.
    driveArray().push_back(drive);
    return false;
}

void LoginAuthorizationDrive::getAssociatedDriveIDWithToken(const QString& token, DriveAPICallback success,
                                                            DriveAPICallback fail)
{
    auto request = std::make_shared<GetDriveIDAPI>();
    // The token is the one passed in, which need not be the session's own.
    request->initWithUserLoginToken(token);
    send(request, answerReply(std::move(success), fail), answerFailure(fail));
}

void LoginAuthorizationDrive::listLinkedDrives(LinkedDrivesHandler onList, LinkedDrivesHandler onFailure)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The callbacks hold only a weak reference and get the session as an argument; a reply for a
    // session already destroyed is dropped.
    auto whileAlive = [weak](LinkedDrivesHandler handler) -> DriveAPICallback {
        return [weak, handler](const std::shared_ptr<DriveAPIResponse>& response) {
            if (auto base = weak.lock())
                handler(static_cast<LoginAuthorizationDrive&>(*base), response);
        };
    };
    getAssociatedDriveIDWithToken(userLoginToken(), whileAlive(std::move(onList)), whileAlive(std::move(onFailure)));
}

void LoginAuthorizationDrive::getCurrentUserDrive()
{
    listLinkedDrives(
        [](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>& response) {
            // Content that is not a list, and elements that are not objects, are passed over
            // without a report.
            if (isList(response->content())) {
                for (const QVariant& element : response->content().toList()) {
                    if (isMap(element))
                        self.createDrive(element.toMap());
                }
            }
            // Asked for whatever the list held, so the sign-in chain always goes on to
            // finishSignIn; the failure path below does the same.
            self.getDriveCategoryList();
            // Every drive in the list, old ones included, gets its logged-in or logged-out report.
            const auto drives = self.driveArray();
            for (const auto& drive : drives)
                self.initDriveStatus(drive);
        },
        [](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>&) { self.getDriveCategoryList(); });
}

void LoginAuthorizationDrive::refreshCurrentUserDrive()
{
    listLinkedDrives(
        [](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>& response) {
            // A missing or empty list ends here with neither a success nor a failure report.
            if (!isList(response->content()) || response->content().toList().isEmpty())
                return;
            QVariantList newIDs;
            for (const QVariant& element : response->content().toList()) {
                if (!isMap(element))
                    continue;
                const QVariantMap record = element.toMap();
                const QString id = textOf(record.value(QStringLiteral("id")));
                // Tested before createDrive adds it: with A known and the server listing A and B,
                // newAddCloudAry holds only B.
                if (!self.checkIsConstainDrive(id))
                    newIDs.append(id);
                self.createDrive(record);
            }
            self.reportSuccess(AccountResultType::RefreshCloud, QVariantMap{{QStringLiteral("newAddCloudAry"), newIDs}});
        },
        [](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>&) {
            self.reportFailure(AccountResultType::RefreshCloud, {});
        });
}

void LoginAuthorizationDrive::getDriveCategoryList()
{
    auto request = std::make_shared<GetDriveCategoryAPI>();
    request->initWithUserLoginToken(userLoginToken());
    send(
        request,
        [](LoginAuthorizationDrive& self, BaseRequest& finished) {
            // Either outcome of a reply ends in finishSignIn, after the category report.
            if (self.checkResponseTypeWithSuccess(finished) == DriveResponseCode::Success)
                self.reportSuccess(AccountResultType::DriveCategory, replyObject(finished));
            else
                self.reportFailure(AccountResultType::DriveCategory, finished.userInfo());
            self.finishSignIn();
        },
        [](LoginAuthorizationDrive& self, BaseRequest& failed) {
            // A refused token is broadcast and the sign-in is not finished.
            if (self.checkResponseTypeWithFailed(failed) == DriveResponseCode::TokenInvalid) {
                self.responseUserTokenInvalidWithNotify();
                return;
            }
            self.reportFailure(AccountResultType::DriveCategory, failed.userInfo());
            // Any other failed exchange reports the session signed in directly, without going
            // through finishSignIn.
            if (auto target = self.delegate())
                target->driveDidLogIn(self.self());
        });
}

void LoginAuthorizationDrive::driveAuthorizedWithName(const QString& serviceWord)
{
    // Sets the driveType usage dimension before the request and its usage events.
    UsageTracker::customDimension({{QStringLiteral("driveType"), serviceWord}});
    auto request = std::make_shared<AdditionalDriveAPI>();
    request->initWithUserLoginTokenWithDriveName(userLoginToken(), serviceWord);
    sendReporting(request,
                  {.type = AccountResultType::BindDrive,
                   .event = UsageEvent{TrackerEventCategory::CloudManage, TrackerEventAction::Binding}},
                  [](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      // The provider's authorisation page; its outcome comes back to the listener.
                      const QUrl page(finished.userInfo().value(QStringLiteral("bindURL")).toString());
                      // The ticket is not kept, so endBrowserSignInWait never cancels a binding
                      // wait; a page that is not a secure address is reported as a BindDrive
                      // failure.
                      self.openInBrowser(page, Action::Drive, AccountResultType::BindDrive);
                  });
}

void LoginAuthorizationDrive::driveCancelAuthorizedWithName(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return;
    UsageTracker::customDimension({{QStringLiteral("driveType"), drive->driveType()}});
    auto request = std::make_shared<RemoveDriveAPI>();
    request->initWithUserLoginTokenWithDriveID(userLoginToken(), drive->driveID());
    const UsageEvent event{TrackerEventCategory::CloudManage, TrackerEventAction::Delete};
    sendReporting(request, {.type = AccountResultType::CancelAuth, .event = event},
                  [drive, event](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      track(event, TrackerLabelKind::Success, drive->driveEmail());
                      self.reportSuccess(AccountResultType::CancelAuth, replyObject(finished));
                      // Reported before the drive is freed, so the delegate still finds it in the
                      // list; freeDrive then forgets its tokens and removes it.
                      self.freeDrive(drive);
                  });
}

void LoginAuthorizationDrive::driveRenameAuthorizedWithName(const std::shared_ptr<BaseDrive>& drive,
                                                            const QString& newName)
{
    if (!drive)
        return;
    auto request = std::make_shared<RenameDriveAPI>();
    request->initWithUserLoginToken(userLoginToken(), drive->driveID(), newName);
    sendReporting(request, {.type = AccountResultType::RenameAuth},
                  [drive](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      const QVariant reply = replyObject(finished);
                      // A reply that is not an object ends here: no report either way, and the
                      // name is not changed.
                      if (!isMap(reply))
                          return;
                      // The name taken is the server's, not newName; an absent name becomes empty.
                      drive->setDriveName(textOf(reply.toMap().value(QStringLiteral("name"))));
                      self.reportSuccess(AccountResultType::RenameAuth, reply);
                  });
}

void LoginAuthorizationDrive::driveTopIndexWithDrive(const std::shared_ptr<BaseDrive>& drive)
{
    if (!drive)
        return;
    UsageTracker::customDimension({{QStringLiteral("driveType"), drive->driveType()}});
    auto request = std::make_shared<TopIndexAPI>();
    request->initWithUserLoginTokenWithDriveID(userLoginToken(), drive->driveID());
    const UsageEvent event{TrackerEventCategory::CloudManage, TrackerEventAction::TopCloud};
    sendReporting(request, {.type = AccountResultType::SetTopIndex, .event = event},
                  [drive, event](LoginAuthorizationDrive& self, BaseRequest& finished) {
                      track(event, TrackerLabelKind::Success, drive->driveEmail());
                      // The index is read back before the report, and the report goes out only
                      // when the reply is an object.
                      self.getTopIndexWithDrive(drive);
                      const QVariant reply = replyObject(finished);
                      if (isMap(reply))
                          self.reportSuccess(AccountResultType::SetTopIndex, reply);
                  });
}

std::shared_ptr<BaseDrive> LoginAuthorizationDrive::getSaveDrive(const QString& driveID) const
{
    // The first drive with the ID, or null when none has it.
    for (const auto& drive : driveArray()) {
        if (drive->driveID() == driveID)
            return drive;
    }
    return nullptr;
}

void LoginAuthorizationDrive::initDriveStatus(const std::shared_ptr<BaseDrive>& drive)
{
    auto target = delegate();
    // Without a delegate, or with a null drive, nothing is reported.
    if (!target || !drive)
        return;
    if (drive->isLoggedIn())
        target->driveDidLogIn(drive);
    else
        target->driveDidLogOut(drive);
}

void LoginAuthorizationDrive::freeDrive(const std::shared_ptr<BaseDrive>& drive)
{
    if (drive)
        forgetKeptTokens(*drive);
    auto& drives = driveArray();
    drives.erase(std::remove(drives.begin(), drives.end(), drive), drives.end());
}

void LoginAuthorizationDrive::userAutoLoginRedirectURL(const QString& url, DriveAPICallback success,
                                                       DriveAPICallback fail)
{
    // Without an account token it returns without calling either callback.
    if (!isUserLogin())
        return;
    auto request = std::make_shared<AutoLoginRedirectAPI>();
    request->initWithUserLoginTokenWithAutoLoginRedirectURL(userLoginToken(), url);
    send(
        request,
        [success, fail](LoginAuthorizationDrive& self, BaseRequest& finished) {
            const DriveResponseCode code = self.checkResponseTypeWithSuccess(finished);
            if (code != DriveResponseCode::Success) {
                if (fail)
                    fail(DriveResponseClassifier::failureResponse(finished, code));
                return;
            }
            auto response = successResponse(finished);
            // Only a secure address goes on to the browser; without one the caller
            // opens the address it asked for.
            if (isMap(response->content())) {
                QVariantMap content = response->content().toMap();
                const QUrl address(content.value(QStringLiteral("url")).toString());
                // Only the "url" key goes when the address is not secure; every other key reaches
                // `success` unchanged.
                if (content.contains(QStringLiteral("url")) && !AccountServerAPI::isOpenableAddress(address)) {
                    content.remove(QStringLiteral("url"));
                    response->setContent(content);
                }
            }
            if (success)
                success(response);
        },
        answerFailure(fail));
}

void LoginAuthorizationDrive::sendLogWithUploadFile(const std::shared_ptr<CLXDriveModel>& item,
                                                    const QString& uploadType, DriveAPICallback success,
                                                    ProgressCallback progress, DriveAPICallback fail)
{
    Q_UNUSED(uploadType);  // the server knows one upload type for feedback
    // A null item ends the call with no callback at all.
    if (!item)
        return;
    // Not signed in: `fail` hears of it on the next turn of the main loop.
    if (!isUserLogin()) {
        failLater(fail, QStringLiteral("Not signed in."));
        return;
    }
    auto request = std::make_shared<SendLogWithUploadFileAPI>();
    request->initWithUserLoginToken(userLoginToken());
    const QString path = item->localPath();
    // A file part named "file" from the item's local path, and a form field "type" with the text
    // "feedback".
    ConstructingBodyBlock body = [path](MultipartFormData& form) {
        form.appendPartWithFileURL(path, QStringLiteral("file"));
        form.appendPartWithFormData(QByteArrayLiteral("feedback"), QStringLiteral("type"));
    };
    // Progress arrives on the engine's thread; the item and the caller hear it on the main thread.
    RequestProgressBlock upload = [item, progress](RequestProgress& record) {
        // The record is copied into the task, since the reference passed in need not outlive this
        // callback.
        Dispatch::dispatchMain([item, progress, copy = record]() mutable {
            // A zero total leaves the item's progress as it was; otherwise the share is a
            // percentage, 512 of 2048 units giving 25.
            if (copy.totalUnitCount > 0)
                item->setProgress(double(copy.completedUnitCount) / double(copy.totalUnitCount) * 100.0);
            if (progress)
                progress(copy);
        });
    };
    // A refused token reaches `fail` as well as the broadcast, since the caller waits on one of
    // its callbacks.
    sendMultipart(request, std::move(body), std::move(upload), answerReply(std::move(success), fail),
                  answerFailureAlways(fail));
}

void LoginAuthorizationDrive::sendLogWithTitle(const QString& title, const QString& description,
                                               const QStringList& fileArray, DriveAPICallback success,
                                               DriveAPICallback fail)
{
    // Not signed in: `fail` hears of it on the next turn of the main loop, and nothing is sent.
    if (!isUserLogin()) {
        failLater(fail, QStringLiteral("Not signed in."));
        return;
    }
    auto request = std::make_shared<SendLogAPI>();
    request->initWithTitle(title, description, fileArray, userLoginToken());
    send(request, answerReply(std::move(success), fail), answerFailureAlways(fail));
}

// ---------------------------------------------------------------------------
// Browser flows

bool LoginAuthorizationDrive::waitBindingDrive(Action expected)
{
    // A non-zero ticket means listening started; this wait carries no state and no page address.
    return m_listener->waitFor(expected) != 0;
}

quint64 LoginAuthorizationDrive::openInBrowser(const QUrl& url, Action expected, const QString& failureType,
                                               const QString& state)
{
    // An address that is not secure is logged and reported under failureType, and no wait starts.
    if (!AccountServerAPI::isOpenableAddress(url)) {
        spdlog::warn("A browser page that is not a secure web address was not opened");
        reportFailure(failureType, failureInfo(QStringLiteral("The page address is not a secure web address.")));
        return 0;
    }
    // Listening starts before the page opens, so that a quick page finds the port open.
    // The page's own origin is trusted for its message beside the account site's.
    m_listener->setTrustedSite(QUrl(Endpoints::signInPage()));
    // A zero ticket means listening did not start, which is reported as the callback port being in
    // use.
    const quint64 ticket = m_listener->waitFor(expected, state, url);
    if (ticket == 0) {
        reportFailure(failureType, failureInfo(QStringLiteral("The browser callback port is in use.")));
        return 0;
    }
    // A refused page cancels the wait and returns 0 with no report to the delegate.
    if (!Workspace::openURL(url)) {
        m_listener->cancelWait(ticket);  // the browser refused the page: nothing further
        return 0;
    }
    return ticket;
}

void LoginAuthorizationDrive::callbackArrived(Action action, const QVariantMap& message)
{
    if (action == Action::User) {
        // The sign-in wait has ended, so there is no ticket left to cancel.
        m_browserSignInTicket = 0;
        // The browser's message is reported first, then its "code" is exchanged for an account
        // token.
        reportSuccess(AccountResultType::ThirdLogin, message);
        userLoginWithCode(message.value(QStringLiteral("code")).toString());
        return;
    }
    // Any action other than a user sign-in is taken as a drive binding.
    confirmBinding(message);
}

void LoginAuthorizationDrive::callbackTimedOut(Action action)
{
    // A user sign-in that timed out has no ticket left; any other action's timeout is reported as
    // a BindDrive failure.
    if (action == Action::User)
        m_browserSignInTicket = 0;
    reportFailure(action == Action::User ? AccountResultType::ThirdLogin : AccountResultType::BindDrive,
                  failureInfo(QStringLiteral("No answer came from the browser in time.")));
}

void LoginAuthorizationDrive::confirmBinding(const QVariantMap& message)
{
    // The message only says which drive was linked; the drive itself (and its token)
    // comes from the account server's own list.
    const QString id = message.value(QStringLiteral("id")).toString();
    listLinkedDrives(
        [id](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>& response) {
            // Content that is not a list gives an empty list, so the drive is not found and a
            // failure is reported.
            const QVariantList list = response->content().toList();
            auto it = std::find_if(list.begin(), list.end(), [&](const QVariant& element) {
                return isMap(element) && textOf(element.toMap().value(QStringLiteral("id"))) == id;
            });
            if (it == list.end()) {
                self.reportFailure(AccountResultType::BindDrive,
                                   failureInfo(QStringLiteral("The account server does not list the new drive.")));
                return;
            }
            QVariantMap record = it->toMap();
            // Added (or its token refreshed) before the success is counted and reported.
            self.createDrive(record);
            track(TrackerEventCategory::CloudManage, TrackerEventAction::Binding, TrackerLabelKind::Success,
                  textOf(record.value(QStringLiteral("email"))));
            // The reported record carries "action": "drive" beside the server's own fields.
            record.insert(QStringLiteral("action"), QStringLiteral("drive"));
            self.reportSuccess(AccountResultType::BindDrive, record);
        },
        [](LoginAuthorizationDrive& self, const std::shared_ptr<DriveAPIResponse>& response) {
            // The failure carries the reply body as its error text, together with its HTTP status.
            QVariantMap info = failureInfo(QString::fromUtf8(response->responseData().toByteArray()));
            info.insert(QStringLiteral("statusCode"), response->statusCode());
            self.reportFailure(AccountResultType::BindDrive, info);
        });
}
