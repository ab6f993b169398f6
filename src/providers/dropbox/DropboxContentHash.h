#pragma once
// Dropbox's "content_hash" of a file: the SHA-256 of the concatenated SHA-256 digests
// of the content's 4 MiB blocks (the last one shorter), in lower-case hex.

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

class DropboxContentHash {
public:
    static constexpr qint64 kBlockSize = 4 * 1024 * 1024;

    void addData(QByteArrayView bytes);
    QString result();

private:
    QCryptographicHash m_block{QCryptographicHash::Sha256};
    qint64 m_inBlock = 0;
    QByteArray m_blockDigests;
};
