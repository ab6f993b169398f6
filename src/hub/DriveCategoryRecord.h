#pragma once
// One entry of the account server's drive-category reply. The reply is a JSON
// object whose every key is a category word and whose value is a list of these.

#include <QString>
#include <QVariantMap>

struct DriveCategoryRecord {
    QString service;   // service word
    QString name;      // display name
    qint32 users = 0;  // number of users
    QString category;  // category word
    qint32 popular = 0;

    // Numbers are read from JSON numbers or texts; anything else reads as 0.
    static DriveCategoryRecord fromVariant(const QVariantMap& record)
    {
        DriveCategoryRecord out;
        out.service = record.value(QStringLiteral("service")).toString();
        out.name = record.value(QStringLiteral("name")).toString();
        out.users = qint32(record.value(QStringLiteral("users")).toLongLong());
        out.category = record.value(QStringLiteral("category")).toString();
        out.popular = qint32(record.value(QStringLiteral("popular")).toLongLong());
        return out;
    }
};
