#include "providers/dropbox/DropboxContentHash.h"

#include <algorithm>

void DropboxContentHash::addData(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 take = std::min<qint64>(bytes.size(), kBlockSize - m_inBlock);
        m_block.addData(bytes.first(take));
        bytes = bytes.sliced(take);
        m_inBlock += take;
        if (m_inBlock == kBlockSize) {
            m_blockDigests += m_block.result();
            m_block.reset();
            m_inBlock = 0;
        }
    }
}

QString DropboxContentHash::result()
{
    if (m_inBlock > 0) {
        m_blockDigests += m_block.result();
        m_block.reset();
        m_inBlock = 0;
    }
    return QString::fromLatin1(QCryptographicHash::hash(m_blockDigests, QCryptographicHash::Sha256).toHex());
}
