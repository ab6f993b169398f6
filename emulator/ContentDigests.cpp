#include "emulator/ContentDigests.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace fakecloud::digests {

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Context started(const EVP_MD* algorithm)
{
    Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), algorithm, nullptr);
    return context;
}

std::string finished(EVP_MD_CTX* context)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string hex(const std::string& raw)
{
    return QByteArray::fromStdString(raw).toHex().toStdString();
}

// A digest fed the file's bytes in order.
class Digest {
public:
    virtual ~Digest() = default;
    virtual void feed(const std::string& piece) = 0;
    virtual std::string result() = 0;
};

class Sha1Digest : public Digest {
public:
    void feed(const std::string& piece) override { EVP_DigestUpdate(m_context.get(), piece.data(), piece.size()); }
    std::string result() override { return hex(finished(m_context.get())); }

private:
    Context m_context = started(EVP_sha1());
};

class QuickXorDigest : public Digest {
public:
    void feed(const std::string& piece) override
    {
        for (const char c : piece) {
            const auto byte = uint8_t(c);
            const unsigned bit = unsigned((m_length * 11) % 160);
            const unsigned at = bit / 8;
            const unsigned shift = bit % 8;
            m_register[at] ^= uint8_t(byte << shift);
            if (shift != 0)
                m_register[(at + 1) % m_register.size()] ^= uint8_t(byte >> (8 - shift));
            ++m_length;
        }
    }
    std::string result() override
    {
        std::array<uint8_t, 20> out = m_register;
        for (int i = 0; i < 8; ++i)
            out[12 + size_t(i)] ^= uint8_t(m_length >> (8 * i));
        return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size())).toBase64().toStdString();
    }

private:
    std::array<uint8_t, 20> m_register{};
    uint64_t m_length = 0;
};

class DropboxDigest : public Digest {
public:
    static constexpr size_t kBlock = 4 * 1024 * 1024;

    void feed(const std::string& piece) override
    {
        size_t at = 0;
        while (at < piece.size()) {
            const size_t take = std::min(piece.size() - at, kBlock - m_inBlock);
            EVP_DigestUpdate(m_block.get(), piece.data() + at, take);
            m_inBlock += take;
            at += take;
            if (m_inBlock == kBlock)
                closeBlock();
        }
    }
    std::string result() override
    {
        if (m_inBlock > 0)
            closeBlock();
        Context whole = started(EVP_sha256());
        EVP_DigestUpdate(whole.get(), m_blockDigests.data(), m_blockDigests.size());
        return hex(finished(whole.get()));
    }

private:
    void closeBlock()
    {
        m_blockDigests += finished(m_block.get());
        EVP_DigestInit_ex(m_block.get(), EVP_sha256(), nullptr);
        m_inBlock = 0;
    }

    Context m_block = started(EVP_sha256());
    size_t m_inBlock = 0;
    std::string m_blockDigests;
};

std::unique_ptr<Digest> digestOf(Kind kind)
{
    switch (kind) {
    case Kind::Sha1Hex:
        return std::make_unique<Sha1Digest>();
    case Kind::QuickXorBase64:
        return std::make_unique<QuickXorDigest>();
    case Kind::DropboxContentHash:
        return std::make_unique<DropboxDigest>();
    }
    return std::make_unique<Sha1Digest>();
}

} // namespace

std::string of(const FileTree& tree, const FileTree::Node& node, Kind kind)
{
    return tree.memo(node, std::to_string(int(kind)), [&] {
        auto digest = digestOf(kind);
        tree.readAll(node, [&](const std::string& piece) { digest->feed(piece); });
        return digest->result();
    });
}

std::string ofBytes(const std::string& bytes, Kind kind)
{
    auto digest = digestOf(kind);
    digest->feed(bytes);
    return digest->result();
}

} // namespace fakecloud::digests
