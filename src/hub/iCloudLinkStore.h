#pragma once
// The Apple IDs linked under each program account, and their saved web-session
// cookies. The user-defaults value under the account's e-mail address is a list of
// dictionaries, each keyed by one Apple ID; the cookies themselves live in the
// secret store (the dictionary value only names the secret), never in the settings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class iCloudLinkStore {
public:
    // Every Apple ID under the account, in list order and then key order.
    static QStringList appleIDs(const QString& email);
    // The cookies of the first dictionary that has the Apple ID; nothing when none has
    // it or no cookies are kept for it.
    static std::optional<QByteArray> cookies(const QString& email, const QString& appleID);
    // Adds the Apple ID (once) and keeps its cookies, replacing earlier ones.
    static bool saveCookies(const QString& email, const QString& appleID, const QByteArray& cookies);
    // Drops the Apple ID from every dictionary and forgets its cookies.
    static void removeAppleID(const QString& email, const QString& appleID);

    // The secret-store key of an Apple ID's cookies under an account.
    static QString secretKey(const QString& email, const QString& appleID);
};
