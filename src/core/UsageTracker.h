#pragma once
// Usage events sent as Google Analytics Measurement Protocol (v1) hits: one GET
// per event to "<analytics>/collect", fire and forget. Callers pass integer codes;
// the tracker turns them into the event texts, adds the application's identity,
// a client id kept across runs, the interface language and the custom dimensions.
// Every operation may be called from any thread.

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

class QNetworkAccessManager;

// The "ec" text.
enum class TrackerEventCategory : int {
    OpenOrClose = 0,
    SignIn = 1,
    SignOut = 2,
    Register = 3,
    Forgot = 4,
    Lock = 5,
    AccountManage = 6,
    CloudManage = 7,
    CloudOperate = 8,
    Upload = 9,
    Download = 10,
    Share = 11,
    Starred = 12,
    History = 13,
    OfflineSync = 14,
    OnlineSync = 15,
};

// The "ea" text.
enum class TrackerEventAction : int {
    Open = 0,
    Close = 1,
    FirstLaunch = 2,
    Register = 3,
    SignIn = 4,
    SignOut = 5,
    SignInAuto = 6,
    TwofactorAuthentication = 7,
    Google = 8,
    Facebook = 9,
    Twitter = 10,
    ICloudSignIn = 11,
    ClickForgot = 12,
    Lock = 13,
    Add = 14,
    Binding = 15,
    TopCloud = 16,
    VerifyEmail = 17,
    ChangePassword = 18,
    Share = 19,
    Starred = 20,
    History = 21,
    StarredShare = 22,
    NewFolder = 23,
    Delete = 24,
    Rename = 25,
    MoveTo = 26,
    Copy = 27,
    Refresh = 28,
    Detail = 29,
    Preview = 30,
    UploadFile = 31,
    UploadFolder = 32,
    DownloadFile = 33,
    DownloadFolder = 34,
    Retry = 35,
    Cancel = 36,
    AllCancel = 37,
    Pause = 38,
    AllPause = 39,
    Premium = 40,
    Offline = 41,
    LabelPrefix = 42,  // the label text up to its first "$$$"
    SyncError = 43,
    Search = 44,
    RightClick = 45,
};

// Decides the "el" text from the label text.
enum class TrackerLabelKind : int {
    Success = 0,  // "Success---<label>" or "Success"
    Failed = 1,   // "Failed---<label>" or "Failed"
    Text = 2,     // the label itself, after the page-name rule
};

class UsageTracker {
public:
    static UsageTracker& getInstance();

    // Fills the identity fields and the client id; called once at launch.
    static void setupWithTrackingID(const QString& trackingID);
    // One event hit. The transfer count is accepted and not sent.
    static void event(TrackerEventCategory category, TrackerEventAction action, TrackerLabelKind label,
                      const QString& labelParameters, qint64 transferCount, const QVariantMap& customParameters);
    // Resets the custom dimensions; "driveType" sets "cd2", otherwise "chooseLanguage"
    // becomes the hit language.
    static void customDimension(const QVariantMap& dictionary);
    static QVariantMap getCustomDictionary();
    // Builds and sends one hit of the given type with extra parameters.
    static void send(const QString& hitType, const QVariantMap& params);
    static void screenView(const QString& screenName, const QVariantMap& customParameters);
    static void excpetionWithDescription(const QString& description, bool isFatal, const QVariantMap& customParameters);

    // System version "major.minor.patch" and the hardware address "AA:BB:CC:DD:EE:FF" (empty when none).
    static QString getMacOSVersion();
    static QString getMacAddress();

    QString cid() const;
    QString appName() const;
    QString appVersion() const;
    QString MPVersion() const;
    QString ua() const;
    QString tid() const;
    QVariantMap customDictionary() const;
    QString chooseLanguage() const;

    UsageTracker(const UsageTracker&) = delete;
    UsageTracker& operator=(const UsageTracker&) = delete;

private:
    UsageTracker() = default;
    void sendOnMainThread(const QByteArray& encodedUrl);
    // Aborts the hits still on the wire and deletes the manager (main thread); the
    // next hit makes a new one.
    void releaseNetwork();

    mutable std::mutex m_mutex;
    QString m_cid;
    QString m_appName;
    QString m_appVersion;
    QString m_MPVersion;
    QString m_ua;
    QString m_tid;
    std::optional<QVariantMap> m_customDictionary;
    QString m_chooseLanguage;
    // Touched on the main thread only; owned by the application object.
    QPointer<QNetworkAccessManager> m_network;
    bool m_ended = false;  // the application object is going: no new manager
};
