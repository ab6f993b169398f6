/*
 * Runs each cloud provider's drive from its row in the provider table: batch size, quota word,
 * policy flags and how guarded operations react to a refused token renewal. Every request goes
 * through send and startSend; a reply that shows an expired or superseded token triggers one
 * renewal on the refresh queue and one resend, and finishSend then picks the success or failure
 * handler and records a usage event. A token renews either locally, for a browser sign-in, or
 * through the account server, and the latter blocks a background thread until the answer or the
 * timeout. Multi-item operations are split into batches: items refused for their token are held
 * until the batch ends, renewed once and resent, and a resent item refused again is reported as
 * failed. Browser sign-in runs through OAuthSignIn::Flow, whose tokens land on the drive before
 * the delegate hears of it.
 */
#include "providers/common/ProviderDrive.h"

#include "CloudAPI/BaseDriveAPI.h"
#include "CloudAPI/DriveResponseClassifier.h"
#include "CloudAPI/account/FileSync.h"
#include "CloudAPI/account/LinkedDriveTokenRefresh.h"
#include "providers/ProviderTable.h"
#include "providers/common/OAuthSignIn.h"
#include "core/UsageTracker.h"
#include "core/VariantShape.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

using GO = GuardedOperation;
using FR = FreshnessReaction;

// What a guarded operation does when the account server refused the renewal; none
// when the operation does not run through the check on that drive (the provider's
// row). Any other failed renewal drops every guarded operation.
std::optional<FreshnessReaction> reactionToRefusal(ProviderKind kind, GuardedOperation op)
{
    // With no row for the kind, nothing is guarded. Otherwise the first entry in the row's
    // freshness list that names the operation gives the reaction.
    const ProviderDescriptor* row = ProviderTable::row(kind);
    if (!row)
        return std::nullopt;
    for (const auto& [guarded, reaction] : row->freshness) {
        if (guarded == op)
            return reaction;
    }
    return std::nullopt;
}

// The return after the switch only catches values outside the three kinds and falls back to
// delete.
GuardedOperation guardedOperationOf(MultiItemKind kind)
{
    switch (kind) {
    case MultiItemKind::Delete: return GO::DeleteItems;
    case MultiItemKind::Copy: return GO::CopyItems;
    case MultiItemKind::Move: return GO::MoveItems;
    }
    return GO::DeleteItems;
}

// Same fallback as above: any value outside the three kinds is tracked as a delete.
TrackerEventAction usageActionOf(MultiItemKind kind)
{
    switch (kind) {
    case MultiItemKind::Delete: return TrackerEventAction::Delete;
    case MultiItemKind::Copy: return TrackerEventAction::Copy;
    case MultiItemKind::Move: return TrackerEventAction::MoveTo;
    }
    return TrackerEventAction::Delete;
}

// A failure record for a renewal that never reached the account server.
std::shared_ptr<DriveAPIResponse> localFailure(DriveResponseCode code, const QString& message)
{
    // The message's UTF-8 bytes become the response data, and status 0 marks that no HTTP status
    // exists.
    return DriveAPIResponse::initWithResponseData(message.toUtf8(), code, 0);
}

} // namespace

// ---------------------------------------------------------------- table

namespace ProviderFreshness {

// An operation is guarded exactly when the provider's row lists a reaction to a refusal for it.
bool isGuarded(ProviderKind kind, GuardedOperation operation)
{
    return reactionToRefusal(kind, operation).has_value();
}

// Example: a guarded operation with outcome TokenRefused takes the row's reaction, NotRefreshed
// (signed out, timeout, network) always drops, and Refreshed always performs. An unguarded
// operation performs whatever the outcome.
FreshnessReaction reaction(ProviderKind kind, GuardedOperation operation, TokenRefreshOutcome outcome)
{
    const auto onRefusal = reactionToRefusal(kind, operation);
    if (!onRefusal)
        return FR::Perform;
    switch (outcome) {
    case TokenRefreshOutcome::Refreshed: return FR::Perform;
    case TokenRefreshOutcome::TokenRefused: return *onRefusal;
    case TokenRefreshOutcome::NotRefreshed: return FR::Drop;
    }
    return FR::Drop;
}

} // namespace ProviderFreshness

ProviderPolicy ProviderPolicy::of(ProviderKind kind)
{
    // Without a row the policy keeps ProviderPolicy's own defaults.
    ProviderPolicy policy;
    if (const ProviderDescriptor* row = ProviderTable::row(kind)) {
        policy.writesTokenRecord = row->writesTokenRecord;
        policy.multiItemNeedsFreshTokens = row->multiItemsNeedFreshToken;
        policy.copyReportsParent = row->copyReportsParent;
    }
    return policy;
}

// ---------------------------------------------------------------- drive

ProviderDrive::ProviderDrive(ProviderKind kind)
    : m_kind(kind), m_descriptor(ProviderTable::row(kind)), m_policy(ProviderPolicy::of(kind))
{
    // A kind with no row keeps the base drive's type word.
    if (m_descriptor)
        setDriveType(m_descriptor->word);
}

qint32 ProviderDrive::maxOperationCount() const
{
    return m_descriptor ? m_descriptor->batchSize : BaseDrive::maxOperationCount();
}

QString ProviderDrive::storageQuotaServiceWord() const
{
    return m_descriptor ? m_descriptor->quotaWord : BaseDrive::storageQuotaServiceWord();
}

ProviderDrive::~ProviderDrive() = default;

// An invalid expiry counts as 0 seconds left, so it always takes the renewal path below; an
// expired token gives a negative number. Example: expiry 90 000 ms ahead gives 90.0.
double ProviderDrive::tokenSecondsLeft() const
{
    const QDateTime expiry = expirationDate();
    if (!expiry.isValid())
        return 0;
    return double(Clock::now().msecsTo(expiry)) / 1000.0;
}

// The action hears the outcome on different threads: on a global queue for a local refresh, at
// once on the caller's thread when the token is fresh, and on the refresh queue otherwise.
void ProviderDrive::performActionWithFreshTokens(std::function<void(TokenRefreshOutcome)> action)
{
    if (refreshesLocally()) {
        // Its own refresh answers at once while the token is valid.
        auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
        Dispatch::dispatchGlobal([self, action = std::move(action)] {
            const TokenRefreshOutcome outcome = self->refreshAccessToken();
            if (action)
                action(outcome);
        });
        return;
    }
    // A 60-second margin keeps a token from running out mid-request; with 59.5 s left the action
    // waits for a renewal.
    if (tokenSecondsLeft() >= 60.0) {
        if (action)
            action(TokenRefreshOutcome::Refreshed);
        return;
    }
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    // The token read at queue time is captured, so a renewal queued earlier that already replaced
    // it answers Refreshed without asking the server again.
    refreshQueue()->async([self, asked = accessToken(), action = std::move(action)] {
        const TokenRefreshOutcome outcome =
            self->renewedSince(asked) ? TokenRefreshOutcome::Refreshed : self->refreshTokenWithDrive();
        if (action)
            action(outcome);
    });
}

// Example: asked with "A", the drive now holds "B", so this is true; holding "A" or an empty token
// gives false.
bool ProviderDrive::renewedSince(const QString& askedWith) const
{
    // A renewal queued before this one already brought a new token: asking again would
    // only make the account server replace the token the requests in flight carry.
    const QString now = accessToken();
    return !now.isEmpty() && now != askedWith;
}

// Unguarded or fresh, perform runs at once on the caller's thread. Otherwise it runs later on the
// main thread after a renewal, or fail hears why it did not.
void ProviderDrive::performGuardedOperation(GuardedOperation operation, std::function<void()> perform,
                                            DriveAPICallback fail)
{
    if (!ProviderFreshness::isGuarded(m_kind, operation)) {
        if (perform)
            perform();
        return;
    }
    if (tokenSecondsLeft() >= 60.0) {
        if (perform)
            perform();
        return;
    }
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    refreshQueue()->async([self, asked = accessToken(), operation, perform = std::move(perform),
                           fail = std::move(fail)] {
        // A token already replaced since queueing counts as Refreshed with no failure record.
        const RefreshReport report =
            self->renewedSince(asked) ? RefreshReport{TokenRefreshOutcome::Refreshed, nullptr} : self->refreshTokenReport();
        // The reaction is judged on the main thread, so perform and fail always run there on this
        // path.
        Dispatch::dispatchMain([self, operation, report, perform, fail] {
            switch (ProviderFreshness::reaction(self->m_kind, operation, report.outcome)) {
            case FreshnessReaction::Perform:
                if (perform)
                    perform();
                return;
            // Notice both tells the user and then still falls through to the failure callback
            // below.
            case FreshnessReaction::Notice:
                self->responseTokenInvalidWithNotify();
                break;
            case FreshnessReaction::Drop:
                break;
            }
            // The caller hears why nothing was sent.
            if (fail) {
                // A renewal that left no failure record still gives the caller a failed response,
                // with a local errorUnknown record.
                fail(report.failure ? report.failure
                                    : localFailure(DriveResponseCode::Failed, QStringLiteral("errorUnknown")));
            }
        });
    });
}

// The same renewal as refreshTokenReport, with the failure record discarded.
TokenRefreshOutcome ProviderDrive::refreshTokenWithDrive()
{
    return refreshTokenReport().outcome;
}

// Must run off the main thread when the account server renews: it blocks until the server answers
// or synchronousTimeout passes. Where no outcome is set, the report keeps RefreshReport's default.
ProviderDrive::RefreshReport ProviderDrive::refreshTokenReport()
{
    RefreshReport report;
    if (refreshesLocally()) {
        // Signed in on this machine: the provider's own token endpoint renews it.
        report.outcome = refreshAccessToken();
        // Only the failure record is added here; the outcome stays what refreshAccessToken
        // returned.
        if (report.outcome != TokenRefreshOutcome::Refreshed)
            report.failure = localFailure(DriveResponseCode::Failed, QStringLiteral("errorUnknown"));
        return report;
    }
    // Renewal through the account server needs the user's login token; an empty one means signed
    // out, which counts as NotRefreshed.
    const QString loginToken = userLoginToken();
    if (loginToken.isEmpty()) {
        spdlog::info("Token refresh skipped: the user has signed out");
        report.failure = localFailure(DriveResponseCode::Failed, QStringLiteral("signed out"));
        report.outcome = TokenRefreshOutcome::NotRefreshed;
        return report;
    }
    if (Dispatch::isMainThread()) {
        // The answer is delivered on the main thread: waiting here would never end.
        spdlog::error("Token refresh refused on the main thread");
        report.failure = localFailure(DriveResponseCode::Failed, QStringLiteral("errorUnknown"));
        return report;
    }

    // Held through a shared_ptr, so a callback that arrives after the wait timed out still writes
    // to live memory; the mutex guards the report, which the callbacks fill on another thread.
    struct Shared {
        std::mutex mutex;
        RefreshReport report;
        ReplyWait wait;
    };
    auto shared = std::make_shared<Shared>();
    refreshToken(
        loginToken, driveID(),
        [shared](const std::shared_ptr<DriveAPIResponse>&) {
            {
                std::lock_guard lock(shared->mutex);
                shared->report.outcome = TokenRefreshOutcome::Refreshed;
            }
            shared->wait.finish();
        },
        [shared](const std::shared_ptr<DriveAPIResponse>& response) {
            {
                std::lock_guard lock(shared->mutex);
                shared->report.failure = response;
                // Only a TokenInvalid response counts as a refusal; a null response or any other
                // code is NotRefreshed.
                shared->report.outcome = response && response->responseCode() == DriveResponseCode::TokenInvalid
                                             ? TokenRefreshOutcome::TokenRefused
                                             : TokenRefreshOutcome::NotRefreshed;
            }
            shared->wait.finish();
        });
    // On timeout the local TimedOut record is returned. A late answer still fills the shared
    // report, but nobody reads it.
    if (shared->wait.wait(synchronousTimeout()) != ReplyWait::Result::Finished) {
        spdlog::warn("Token refresh: no answer in time");
        report.failure = localFailure(DriveResponseCode::TimedOut, QStringLiteral("The request timed out."));
        return report;
    }
    // Locked so the read sees both fields the callback wrote.
    std::lock_guard lock(shared->mutex);
    return shared->report;
}

// Wraps LinkedDriveTokenRefresh. The weak pointer keeps the callbacks from holding the drive
// alive.
void ProviderDrive::refreshToken(const QString& loginToken, const QString& id, DriveAPICallback success,
                                 DriveAPICallback fail)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    const bool writesRecord = m_policy.writesTokenRecord;
    LinkedDriveTokenRefresh::refreshToken(
        shared_from_this(), loginToken, id,
        [weak, id, writesRecord, success](const std::shared_ptr<DriveAPIResponse>& response) {
            auto self = weak.lock();
            const QVariant content = response ? response->content() : QVariant();
            // The token key is stored only when the answer's map names this drive's id, the drive
            // still exists and the policy writes a token record. Success is reported in every
            // case, with empty content and the answer's status (0 without a response).
            const bool namesThisDrive = content.metaType().id() == QMetaType::QVariantMap &&
                                        content.toMap().value(QStringLiteral("id")).toString() == id;
            if (self && namesThisDrive && writesRecord)
                self->driveSetAccessTokenKey(id);
            if (success) {
                success(DriveAPIResponse::initWithResponseData(QVariant(), DriveResponseCode::Success,
                                                               response ? response->statusCode() : 0));
            }
        },
        [fail](const std::shared_ptr<DriveAPIResponse>& response) {
            if (fail)
                fail(response);
        });
}

// ---------------------------------------------------------------- the send path

int ProviderDrive::Reply::status() const
{
    return request.responseStatusCode();
}

QString ProviderDrive::Reply::failureLabel() const
{
    // Example: status 404 gives "404---" followed by the classifier's message for the request.
    return QStringLiteral("%1---%2").arg(status()).arg(DriveResponseClassifier::errorMessage(request));
}

std::shared_ptr<DriveAPIResponse> ProviderDrive::successResponse(const Reply& reply)
{
    // A reply parsed as a JSON map or list goes through as parsed; anything else goes through as
    // the raw response bytes.
    const bool parsed = VariantShape::isMap(reply.json) || VariantShape::isList(reply.json);
    return DriveAPIResponse::initWithResponseData(parsed ? reply.json : QVariant(reply.request.responseData()),
                                                  DriveResponseCode::Success, reply.status());
}

std::shared_ptr<DriveAPIResponse> ProviderDrive::failureResponse(const Reply& reply)
{
    return DriveResponseClassifier::failureResponse(reply.request, reply.code);
}

void ProviderDrive::prepareRequest(BaseRequest& request) const
{
    // Only BaseDriveAPI requests take the drive's retry policy; other requests are sent unchanged.
    if (auto* api = dynamic_cast<BaseDriveAPI*>(&request))
        api->setRetryPolicy(retryPolicy());
}

// Shared by the first send and the resend of one request, so the renewed flag stops a second
// renewal for it.
struct ProviderDrive::SendState {
    ReplyHandler succeeded;
    ReplyHandler failed;
    std::optional<TrackerEventAction> usage;
    bool renewed = false;  // the token was renewed once for this request
    bool refusalNoticed = false;  // the renewal was refused and said so
};

void ProviderDrive::send(const std::shared_ptr<BaseRequest>& request, ReplyHandler succeeded, ReplyHandler failed,
                         std::optional<TrackerEventAction> usage)
{
    // A null request is dropped without calling either handler.
    if (!request)
        return;
    prepareRequest(*request);
    auto state = std::make_shared<SendState>();
    state->succeeded = std::move(succeeded);
    state->failed = std::move(failed);
    state->usage = usage;
    startSend(request, state);
}

void ProviderDrive::startSend(const std::shared_ptr<BaseRequest>& request, const std::shared_ptr<SendState>& state)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // If the drive is gone when the reply arrives, neither handler runs.
    auto finish = [weak, state](const std::shared_ptr<BaseRequest>& finished, bool onSuccessPath) {
        auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
        if (!self || !finished)
            return;
        const DriveResponseCode code = onSuccessPath ? self->checkResponseTypeWithSuccess(*finished)
                                                     : self->checkResponseTypeWithFailed(*finished);
        // Renew when the failure path shows an expired token, or on either path when the service
        // refused a token a renewal has since replaced; only once per request, so a second refusal
        // goes to finishSend.
        if (!state->renewed && ((!onSuccessPath && self->isExpiredTokenReply(*finished)) ||
                                self->refusedReplacedToken(*finished, code))) {
            state->renewed = true;
            self->renewAndSendAgain(finished, onSuccessPath, state);
            return;
        }
        self->finishSend(*finished, onSuccessPath, code, *state);
    };
    request->startWithCompletionBlockWithSuccess(
        [finish](const std::shared_ptr<BaseRequest>& finished) { finish(finished, true); },
        [finish](const std::shared_ptr<BaseRequest>& finished) { finish(finished, false); });
}

bool ProviderDrive::refusedReplacedToken(const BaseRequest& request, DriveResponseCode code) const
{
    // A renewal (the account call's, another request's) replaced the token while this
    // request was on its way: the service refuses the old one, and the new one mends it.
    const auto* api = dynamic_cast<const BaseDriveAPI*>(&request);
    // A request that carried no token never counts as refused for a replaced one.
    return code == DriveResponseCode::TokenInvalid && api && !api->accestoken.isEmpty() &&
           renewedSince(api->accestoken);
}

void ProviderDrive::finishSend(BaseRequest& finished, bool onSuccessPath, DriveResponseCode code,
                               const SendState& state)
{
    // The Reply carries refusalNoticed, so a handler that notices refusals stays quiet when the
    // renewal step already told the user.
    const Reply reply{finished, code, finished.responseJSONObject(), state.refusalNoticed};
    // The failure path never succeeds, whatever its code says (a reply the engine
    // could not read, such as image bytes, is judged by its handler).
    const bool ok = onSuccessPath && code == DriveResponseCode::Success;
    // The failure label is "status---message", as built by Reply::failureLabel.
    if (state.usage)
        sendOperateEvent(int(*state.usage), ok, ok ? QString() : reply.failureLabel());
    const ReplyHandler& handler = ok ? state.succeeded : state.failed;
    if (handler)
        handler(reply);
}

// The renewal runs on the refresh queue and `then` on the main thread; if the drive is gone at
// either step, `then` never runs. An empty refusedToken always asks for a renewal.
void ProviderDrive::renewTokenThen(std::function<void(ProviderDrive& self, TokenRefreshOutcome outcome)> then,
                                   const QString& refusedToken)
{
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    refreshQueue()->async([weak, then = std::move(then), refusedToken] {
        auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
        if (!self)
            return;
        // A token already replaced since the refused one counts as Refreshed without asking again.
        const TokenRefreshOutcome outcome = !refusedToken.isEmpty() && self->renewedSince(refusedToken)
                                                ? TokenRefreshOutcome::Refreshed
                                                : self->refreshTokenReport().outcome;
        Dispatch::dispatchMain([weak, then, outcome] {
            if (auto drive = std::static_pointer_cast<ProviderDrive>(weak.lock()))
                then(*drive, outcome);
        });
    });
}

void ProviderDrive::renewAndSendAgain(const std::shared_ptr<BaseRequest>& request, bool onSuccessPath,
                                      const std::shared_ptr<SendState>& state)
{
    spdlog::info("The access token was refused: renewing it and sending the request again");
    // A token renewed since this request went counts as the renewal.
    const auto* api = dynamic_cast<const BaseDriveAPI*>(request.get());
    renewTokenThen([request, onSuccessPath, state](ProviderDrive& self, TokenRefreshOutcome outcome) {
        if (outcome == TokenRefreshOutcome::Refreshed) {
            // The resend carries the renewed token; startSend reuses the same state, whose renewed
            // flag is already set.
            if (auto* api = dynamic_cast<BaseDriveAPI*>(request.get()))
                api->accestoken = self.accessToken();
            request->setUserInfo({});
            self.startSend(request, state);
            return;
        }
        // A refusal notifies once and marks the state; NotRefreshed finishes quietly. Either way
        // the original reply is classified again and handed to the handlers.
        if (outcome == TokenRefreshOutcome::TokenRefused) {
            self.responseTokenInvalidWithNotify();
            state->refusalNoticed = true;
        }
        const DriveResponseCode code = onSuccessPath ? self.checkResponseTypeWithSuccess(*request)
                                                     : self.checkResponseTypeWithFailed(*request);
        self.finishSend(*request, onSuccessPath, code, *state);
    }, api ? api->accestoken : QString());
}

std::shared_ptr<DriveAPIResponse> ProviderDrive::imageResponse(const Reply& reply)
{
    // The raw bytes become the content as they are, without any JSON reading.
    auto response = DriveAPIResponse::initWithResponseData(QVariant(), DriveResponseCode::Success, reply.status());
    response->setContent(reply.request.responseData());
    return response;
}

std::shared_ptr<DriveAPIResponse> ProviderDrive::pageResponse(const QVariantMap& page, const Reply& reply)
{
    return DriveAPIResponse::initWithResponseData(page, DriveResponseCode::Success, reply.status());
}

// Example: page {"entries": [a, b]} with listKey "entries", hits [a, b] and next "x" becomes
// {"data": [a, b], "next_page_token": "x"}. With empty hits the list key is still removed and no
// "data" is added; a non-list under listKey is left alone.
void ProviderDrive::shapeSearchPage(QVariantMap& page, const QString& listKey, const QVariant& hits,
                                    const QString& next)
{
    if (VariantShape::isList(page.value(listKey))) {
        if (!hits.toList().isEmpty())
            page.insert(QStringLiteral("data"), hits);
        page.remove(listKey);
    }
    if (!next.isEmpty())
        page.insert(QStringLiteral("next_page_token"), next);
}

ProviderDrive::ReplyHandler ProviderDrive::delivering(DriveAPICallback success)
{
    return [success = std::move(success)](const Reply& reply) {
        if (success)
            success(successResponse(reply));
    };
}

ProviderDrive::ReplyHandler ProviderDrive::failing(DriveAPICallback fail)
{
    return [fail = std::move(fail)](const Reply& reply) {
        if (fail)
            fail(failureResponse(reply));
    };
}

ProviderDrive::ReplyHandler ProviderDrive::failingNoticingRefusal(DriveAPICallback fail)
{
    // TokenInvalid notifies only when the resend path has not already done so for this reply.
    return [this, fail = std::move(fail)](const Reply& reply) {
        // The notice asks the user to sign in again, once; the caller still hears of the
        // failure, so a walk that waits for this answer ends now.
        if (reply.code == DriveResponseCode::TokenInvalid && !reply.refusalNoticed)
            responseTokenInvalidWithNotify();
        if (fail)
            fail(failureResponse(reply));
    };
}

ProviderDrive::ReplyHandler ProviderDrive::deliveringChange(const QString& itemIDOrPath, bool isFolder,
                                                            DriveAPICallback success)
{
    return [this, itemIDOrPath, isFolder, success = std::move(success)](const Reply& reply) {
        // The file-change report goes out before the caller's success callback.
        reportFileChange(itemIDOrPath, isFolder);
        if (success)
            success(successResponse(reply));
    };
}

void ProviderDrive::sendCreateFolder(const RequestMaker& make, const QString& name, const QString& parent,
                                     bool isRenameFolder, bool noticeRefusal, std::optional<TrackerEventAction> usage,
                                     DriveAPICallback success, DriveAPICallback fail)
{
    // The request is built inside the guarded step, so it carries the token current when the step
    // runs, possibly one renewed just before.
    performGuarded<ProviderDrive>(
        GuardedOperation::CreateFolder, fail,
        [make, name, parent, isRenameFolder, noticeRefusal, usage, success, fail](ProviderDrive& self) {
            auto request = make();
            request->initWithFolderName(name, parent, isRenameFolder, self.accessToken());
            self.send(request, delivering(success), noticeRefusal ? self.failingNoticingRefusal(fail) : failing(fail),
                      usage);
        });
}

void ProviderDrive::sendRename(const RequestMaker& make, const QString& newName, const QVariantList& idOrPathArray,
                               bool marksFolder, bool noticeRefusal, DriveAPICallback success, DriveAPICallback fail)
{
    performGuarded<ProviderDrive>(
        GuardedOperation::Rename, fail,
        [make, newName, idOrPathArray, marksFolder, noticeRefusal, success, fail](ProviderDrive& self) {
            // An empty list sends nothing and calls neither callback; otherwise only the first
            // entry is renamed.
            if (idOrPathArray.isEmpty())
                return;
            const QVariantMap item = idOrPathArray.first().toMap();
            const QString id = item.value(QStringLiteral("itemIDOrPath")).toString();
            const bool isFolder = item.value(QStringLiteral("isFolder")).toBool();
            auto request = make();
            request->initWithNewName(newName, id, self.accessToken());
            if (marksFolder)
                request->setIsFolder(isFolder);
            self.send(request, self.deliveringChange(id, isFolder, success),
                      noticeRefusal ? self.failingNoticingRefusal(fail) : failing(fail), TrackerEventAction::Rename);
        });
}

void ProviderDrive::sendNoticingRefusal(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                                        DriveAPICallback fail, std::optional<TrackerEventAction> usage)
{
    send(request, delivering(std::move(success)), failingNoticingRefusal(std::move(fail)), usage);
}

void ProviderDrive::sendStandard(const std::shared_ptr<BaseRequest>& request, DriveAPICallback success,
                                 DriveAPICallback fail, std::optional<TrackerEventAction> usage)
{
    send(request, delivering(std::move(success)), failing(std::move(fail)), usage);
}

// ---------------------------------------------------------------- multi-item operations

QString ProviderDrive::typeWord(MultiItemKind kind)
{
    switch (kind) {
    case MultiItemKind::Delete: return QStringLiteral("delete");
    case MultiItemKind::Copy: return QStringLiteral("copy");
    case MultiItemKind::Move: return QStringLiteral("move");
    }
    return {};
}

// Without the fresh-token policy the batches are queued only while isExecute() holds, and
// otherwise nothing happens and no callback runs. With it, they go through the guarded check for
// the matching operation.
void ProviderDrive::runMultiItemOperation(MultiItemKind kind, const QVariantList& items, ItemRequestMaker makeRequest,
                                          DriveAPICallback success, DriveAPICallback fail)
{
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    auto queue = [self, kind, items, makeRequest, success, fail] {
        self->queueBatches(kind, items, makeRequest, success, fail);
    };
    if (!m_policy.multiItemNeedsFreshTokens) {
        if (!isExecute())
            return;
        queue();
        return;
    }
    performGuardedOperation(guardedOperationOf(kind), queue, fail);
}

void ProviderDrive::queueBatches(MultiItemKind kind, const QVariantList& items, const ItemRequestMaker& makeRequest,
                                 const DriveAPICallback& success, const DriveAPICallback& fail)
{
    const qsizetype n = items.size();
    // No items or no request maker: nothing is queued and no callback runs.
    if (n == 0 || !makeRequest)
        return;
    auto self = std::static_pointer_cast<ProviderDrive>(shared_from_this());
    // The final batch also sums the operation up; earlier ones only report to the caller.
    auto finalSuccess = [self, kind, n, success](const std::shared_ptr<DriveAPIResponse>& response) {
        self->finishOperation(kind, qint32(n), true, response);
        if (success)
            success(response);
    };
    auto finalFail = [self, kind, n, fail](const std::shared_ptr<DriveAPIResponse>& response) {
        self->finishOperation(kind, qint32(n), false, response);
        if (fail)
            fail(response);
    };
    // Requests are made lazily by index and prepared like single sends; the plain callbacks serve
    // earlier batches, the final ones close the operation.
    splitRequestsIntoBatches(
        n,
        [self, items, makeRequest](qsizetype index) -> std::shared_ptr<BaseRequest> {
            auto request = makeRequest(items.at(index).toMap());
            if (request)
                self->prepareRequest(*request);
            return request;
        },
        success, fail, finalSuccess, finalFail);
}

void ProviderDrive::finishOperation(MultiItemKind kind, qint32 itemCount, bool succeeded,
                                    const std::shared_ptr<DriveAPIResponse>& response)
{
    // On success the label is "total---counted", computed before the reset; example: 5 items of
    // which 4 counted as done gives "5---4".
    const int action = int(usageActionOf(kind));
    if (succeeded) {
        const QString label = QStringLiteral("%1---%2").arg(multiItemReportTotal(kind, itemCount)).arg(counter(kind));
        resetMultiItemCounters(kind);
        sendOperateEvent(action, true, label);
        return;
    }
    // Counters are reset on failure as well. A failure event is sent only when the response's
    // content is a map, labelled "status---errorMessage".
    resetMultiItemCounters(kind);
    const QVariant content = response ? response->content() : QVariant();
    if (content.metaType().id() == QMetaType::QVariantMap) {
        const QString label = QStringLiteral("%1---%2")
                                  .arg(response->statusCode())
                                  .arg(content.toMap().value(QStringLiteral("errorMessage")).toString());
        sendOperateEvent(action, false, label);
    }
}

// Returns a reference, so callers can increment or reset the kind's own counter through it.
qint32& ProviderDrive::counter(MultiItemKind kind)
{
    switch (kind) {
    case MultiItemKind::Delete: return successDeleteCount;
    case MultiItemKind::Copy: return successCopyCount;
    case MultiItemKind::Move: return successMoveCount;
    }
    return successDeleteCount;
}

qint32 ProviderDrive::multiItemReportTotal(MultiItemKind, qint32 itemCount)
{
    // The reported total is the item count as given, whatever the counters hold.
    return itemCount;
}

void ProviderDrive::resetMultiItemCounters(MultiItemKind kind)
{
    counter(kind) = 0;
}

std::optional<QVariantMap> ProviderDrive::copySuccessReport(const BaseDriveAPI& request)
{
    // With the copyReportsParent policy and a known parent, the parent is reported in place of the
    // copied item.
    const QString item =
        m_policy.copyReportsParent && !request.parent().isEmpty() ? request.parent() : request.folderOrfileID();
    return QVariantMap{{QStringLiteral("deleteItem"), item}, {QStringLiteral("type"), typeWord(MultiItemKind::Copy)}};
}

void ProviderDrive::batchRequestFinished(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    // Requests that are not multi-item kinds, or not BaseDriveAPI requests, are ignored.
    const auto kind = multiItemKindOf(*request);
    const auto* api = dynamic_cast<const BaseDriveAPI*>(request.get());
    if (!kind || !api)
        return;
    auto target = delegate();
    switch (*kind) {
    case MultiItemKind::Delete:
        ++successDeleteCount;
        if (target) {
            target->driveBatchAPIRequestWithSuccess(
                {{QStringLiteral("deleteItem"), api->folderOrfileID()}, {QStringLiteral("type"), typeWord(*kind)}},
                false);
        }
        // Only a delete reports a file change here; copy and move only count and notify the
        // delegate.
        reportFileChange(api->folderOrfileID(), api->isFolder());
        break;
    case MultiItemKind::Copy:
        ++successCopyCount;
        if (const auto report = copySuccessReport(*api); report && target)
            target->driveBatchAPIRequestWithSuccess(*report, false);
        break;
    case MultiItemKind::Move:
        ++successMoveCount;
        if (target) {
            target->driveBatchAPIRequestWithSuccess(
                {{QStringLiteral("deleteItem"), api->folderOrfileID()}, {QStringLiteral("type"), typeWord(*kind)}},
                false);
        }
        break;
    }
}

void ProviderDrive::batchRequestFailed(const std::shared_ptr<BaseRequest>& request)
{
    if (!request)
        return;
    // An item refused for its token is held for takeOverBatchEnd instead of failing, unless it is
    // already a resend after renewal; then it falls through and is reported as failed.
    if (isExpiredTokenReply(*request) || refusedReplacedToken(*request, checkResponseTypeWithFailed(*request))) {
        std::lock_guard lock(m_batchRenewalMutex);
        const bool resent = std::find(m_resentAfterRenewal.begin(), m_resentAfterRenewal.end(), request.get()) !=
                            m_resentAfterRenewal.end();
        if (!resent) {
            m_heldForRenewal.push_back(request);
            return;
        }
    }
    reportBatchItemFailure(request);
}

// Returns false when no item of this batch is held, so the caller ends the batch as usual. True
// means the renewal below takes over the batch's end and calls success or fail itself.
bool ProviderDrive::takeOverBatchEnd(const BatchRequest& batch, const DriveAPICallback& success,
                                     const DriveAPICallback& fail)
{
    DriveRequestList refused;
    {
        std::lock_guard lock(m_batchRenewalMutex);
        for (const auto& request : batch.requestArray()) {
            const auto held = std::find(m_heldForRenewal.begin(), m_heldForRenewal.end(), request);
            if (held == m_heldForRenewal.end())
                continue;
            // Held requests leave the list under the same lock, so each is taken by one batch end
            // only.
            refused.push_back(request);
            m_heldForRenewal.erase(held);
        }
    }
    if (refused.empty())
        return false;
    spdlog::info("{} request(s) of a batch found the access token expired: renewing it once", refused.size());
    // A batch of the same operation may already have renewed the token these carried.
    const auto* first = dynamic_cast<const BaseDriveAPI*>(refused.front().get());
    renewTokenThen([refused, success, fail](ProviderDrive& self, TokenRefreshOutcome outcome) {
        if (outcome == TokenRefreshOutcome::Refreshed) {
            {
                std::lock_guard lock(self.m_batchRenewalMutex);
                for (const auto& request : refused) {
                    if (auto* api = dynamic_cast<BaseDriveAPI*>(request.get()))
                        api->accestoken = self.accessToken();
                    request->setUserInfo({});
                    // Marked as resent before sending, so a second refusal reaches
                    // batchRequestFailed's failure report instead of being held again.
                    self.m_resentAfterRenewal.push_back(request.get());
                }
            }
            std::weak_ptr<BaseDrive> weak = self.weak_from_this();
            // When the resent batch ends, its marks are removed, so the list does not keep
            // pointers to finished requests.
            const auto forget = [weak, refused] {
                auto drive = std::static_pointer_cast<ProviderDrive>(weak.lock());
                if (!drive)
                    return;
                std::lock_guard lock(drive->m_batchRenewalMutex);
                auto& resent = drive->m_resentAfterRenewal;
                for (const auto& request : refused)
                    resent.erase(std::remove(resent.begin(), resent.end(), request.get()), resent.end());
            };
            self.batchRequestArray(
                refused,
                [forget, success](const std::shared_ptr<DriveAPIResponse>& response) {
                    forget();
                    if (success)
                        success(response);
                },
                [forget, fail](const std::shared_ptr<DriveAPIResponse>& response) {
                    forget();
                    if (fail)
                        fail(response);
                });
            return;
        }
        // A failed renewal reports every held item as failed, then fails the batch with the last
        // item's classified failure.
        if (outcome == TokenRefreshOutcome::TokenRefused)
            self.responseTokenInvalidWithNotify();
        for (const auto& request : refused)
            self.reportBatchItemFailure(request);
        BaseRequest& last = *refused.back();
        if (fail)
            fail(DriveResponseClassifier::failureResponse(last, self.checkResponseTypeWithFailed(last)));
    }, first ? first->accestoken : QString());
    return true;
}

void ProviderDrive::reportBatchItemFailure(const std::shared_ptr<BaseRequest>& request)
{
    const auto kind = multiItemKindOf(*request);
    auto* api = dynamic_cast<BaseDriveAPI*>(request.get());
    // For a copy under the copyReportsParent policy, the request's own id is overwritten with its
    // parent before the report is built.
    if (api && kind == MultiItemKind::Copy && m_policy.copyReportsParent && !api->parent().isEmpty())
        api->setFolderOrfileID(api->parent());
    const QVariantMap report{{QStringLiteral("deleteItem"), api ? api->folderOrfileID() : QString()},
                             {QStringLiteral("type"), kind ? typeWord(*kind) : QString()}};
    if (auto target = delegate())
        target->driveBatchAPIRequestWithFail(report, false);
}

void ProviderDrive::sendOperateEvent(int action, bool success, const QString& labelText)
{
    UsageTracker::event(TrackerEventCategory::CloudOperate, TrackerEventAction(action),
                        success ? TrackerLabelKind::Success : TrackerLabelKind::Failed, labelText, 0,
                        UsageTracker::getCustomDictionary());
}

// ---------------------------------------------------------------- file-change reports

namespace {

// Function-local statics, built on first use, share one maker across all drives.
std::mutex& fileSyncMakerMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProviderDrive::FileSyncMaker& fileSyncMakerStorage()
{
    static ProviderDrive::FileSyncMaker maker;
    return maker;
}

} // namespace

// Each account request gets a fresh file-sync client and starts all three multi-item counters from
// zero.
void ProviderDrive::startAccountRequest()
{
    renewFileSync();
    successDeleteCount = 0;
    successCopyCount = 0;
    successMoveCount = 0;
}

void ProviderDrive::setFileSyncMaker(FileSyncMaker maker)
{
    std::lock_guard lock(fileSyncMakerMutex());
    fileSyncMakerStorage() = std::move(maker);
}

void ProviderDrive::renewFileSync()
{
    // The maker is copied under the lock and called outside it; with no maker a plain FileSync is
    // made.
    FileSyncMaker maker;
    {
        std::lock_guard lock(fileSyncMakerMutex());
        maker = fileSyncMakerStorage();
    }
    std::shared_ptr<BaseDrive> client = maker ? maker() : std::make_shared<FileSync>();
    // setFileSync gets the client cast to FileSync, which is empty when the made client is not
    // one; the uncast client is kept either way.
    setFileSync(std::dynamic_pointer_cast<FileSync>(client));
    std::lock_guard lock(m_fileSyncMutex);
    m_fileSyncClient = std::move(client);
}

std::shared_ptr<BaseDrive> ProviderDrive::fileSyncClient() const
{
    std::lock_guard lock(m_fileSyncMutex);
    return m_fileSyncClient;
}

void ProviderDrive::reportFileChange(const QString& itemIDOrPath, bool isFolder)
{
    // Without a file-sync client the change is not reported; the sync's answer is ignored either
    // way.
    auto client = fileSyncClient();
    if (!client)
        return;
    const QVariantList records{
        QVariantMap{{QStringLiteral("itemIDOrPath"), itemIDOrPath}, {QStringLiteral("isFolder"), isFolder}}};
    client->syncDataWithDrive(shared_from_this(), records, [](const std::shared_ptr<DriveAPIResponse>&) {},
                              [](const std::shared_ptr<DriveAPIResponse>&) {});
}

// ---------------------------------------------------------------- sign-in in the browser

void ProviderDrive::logIn()
{
    // A drive whose authorisation is already valid skips the browser entirely.
    if (isAuthValid()) {
        BaseDrive::logIn();
        return;
    }
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // Holds the drive weakly, so a flow that outlives the drive reports nowhere.
    auto report = [weak](const std::optional<OAuthSignIn::TokenSet>& tokens, const QString& error) {
        auto self = std::static_pointer_cast<ProviderDrive>(weak.lock());
        if (!self)
            return;
        if (!tokens) {
            if (auto target = self->delegate())
                target->driveLogInFailWithError(self, error);
            return;
        }
        self->setAccessToken(tokens->accessToken);
        self->setExpirationDate(tokens->expirationDate);
        // An answer without a refresh token keeps the one already stored.
        if (!tokens->refreshToken.isEmpty())
            self->setRefreshToken(tokens->refreshToken);
        // Later calls go to the host the service named for this account (the drive
        // takes only its service's own hosts).
        if (!tokens->apiHostName.isEmpty())
            self->takeLinkedDriveRecord({{QStringLiteral("hostname"), tokens->apiHostName}});
        if (auto target = self->delegate())
            target->driveDidLogIn(self);
    };
    // A missing setting or client id fails through the same report, so the delegate always hears
    // of it.
    const auto settings = OAuthSignIn::settingsFor(m_kind);
    if (!settings) {
        report(std::nullopt, QStringLiteral("This cloud has no sign-in of its own."));
        return;
    }
    const auto credentials = OAuthSignIn::credentialsFor(settings->clientWord);
    if (!credentials) {
        report(std::nullopt, QStringLiteral("Signing in to this cloud directly is not configured (no client id)."));
        return;
    }
    // One sign-in at a time: a newer one replaces the one in progress.
    if (auto previous = std::dynamic_pointer_cast<OAuthSignIn::Flow>(currentAuthorizationFlow()))
        previous->cancel();
    // The new flow is stored as current, so a later sign-in can find it and cancel it.
    setCurrentAuthorizationFlow(OAuthSignIn::Flow::start(*settings, *credentials, report));
}

void ProviderDrive::takeRenewedTokens(const QString& accessToken, const QString& refreshToken, const QDateTime& expiry)
{
    // A refresh token left empty keeps the stored one.
    setExpirationDate(expiry);
    setAccessToken(accessToken);
    if (!refreshToken.isEmpty())
        setRefreshToken(refreshToken);
    std::weak_ptr<BaseDrive> weak = weak_from_this();
    // The delegate hears of the renewed tokens later on the main thread, and only while the drive
    // still exists.
    Dispatch::dispatchMain([weak] {
        auto self = weak.lock();
        if (auto target = self ? self->delegate() : nullptr)
            target->driveDidLogIn(self);
    });
}
