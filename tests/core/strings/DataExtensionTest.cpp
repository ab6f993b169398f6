/*
 * Checks the byte helpers of DataExtension with GoogleTest: AES-256 encryption with text keys,
 * unpadded Base32, COBS framing, and small conversions such as 32-bit packing, optional byte
 * comparison, hex text, SHA-1 and zero-terminated ranges. Results that can be absent come back as
 * optional values, and the tests check both a present value and its absence for bad input.
 * Expected outputs are fixed byte strings written as hex and turned into bytes by the local
 * helper.
 */
#include "core/DataExtension.h"

#include <gtest/gtest.h>


namespace {

// Turns hex text into bytes so expected values can be written as hex digits.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(DataExtensionAES, RoundTripsForKeysOfZeroOneThirtyOneAndThirtyTwoBytes)
{
    // The 23 bytes of plain text fill two 16-byte AES blocks once padded, hence the expected
    // 32-byte cipher.
    const QByteArray plain = "remembered password \xE2\x9C\x93";
    // Keys of 0, 1, 31 and 32 UTF-8 bytes cover the lengths around the 32-byte AES-256 key size.
    const QString keys[] = {QString(), QStringLiteral("k"), QString(31, u'x'),
                            QStringLiteral("abcdefghijklmnopqrstuvwxyz0123\u00E9")};  // 30 + 2 UTF-8 bytes
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const auto cipher = DataExtension::AES256EncryptWithKey(plain, key);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), 32);
        EXPECT_NE(*cipher, plain);
        const auto back = DataExtension::AES256DecryptWithKey(*cipher, key);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
    }
}

TEST(DataExtensionAES, MatchesOpenSslWithZeroPaddedKeyAndZeroVector)
{
    // Reference values from `openssl enc -aes-256-cbc` with the key "secret" followed by
    // 26 zero bytes and an all-zero vector.
    EXPECT_EQ(DataExtension::AES256EncryptWithKey("Nubelink password 1", "secret"),
              hex("6d58bf88b526f4b99f4046e18abf2ebd142c704070a24fce45d161529986a4a2"));
    // Empty input still yields one full 16-byte block, 32 hex digits, from padding alone.
    EXPECT_EQ(DataExtension::AES256EncryptWithKey(QByteArray(), "secret"), hex("7ec93d2a4886063169993c68f5543046"));
    // A key text longer than 32 UTF-8 bytes uses its first 32, in both directions.
    const QString longKey = "abcdefghijklmnopqrstuvwxyz012345-and-more@example.com";
    // The first 32 bytes of longKey end at the digit 5, so everything from -and-more on is
    // ignored.
    EXPECT_EQ(DataExtension::AES256EncryptWithKey("x", longKey), hex("52917fc3dfc3a40be132940dfe8532ed"));
    EXPECT_EQ(DataExtension::AES256DecryptWithKey(hex("52917fc3dfc3a40be132940dfe8532ed"), longKey), QByteArray("x"));
}

TEST(DataExtensionAES, DecryptionFailuresGiveNothing)
{
    const auto cipher = DataExtension::AES256EncryptWithKey("some text", "key");
    ASSERT_TRUE(cipher);
    EXPECT_FALSE(DataExtension::AES256DecryptWithKey(cipher->left(15), "key"));        // not a whole block
    EXPECT_FALSE(DataExtension::AES256DecryptWithKey(QByteArray(), "key"));            // no block at all
    // A wrong key almost always breaks the padding; if it happens to pass, the text differs.
    const auto wrong = DataExtension::AES256DecryptWithKey(*cipher, "other key");
    EXPECT_TRUE(!wrong || *wrong != "some text");
}

TEST(DataExtensionBase32, EncodesAndDecodesRfc4648WithoutPadding)
{
    struct Case { QByteArray bytes; const char* text; };
    // Groups of 1 to 5 bytes map to 2, 4, 5, 7 or 8 characters with no = padding, and each case
    // runs in both directions.
    const Case cases[] = {
        {"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foob", "MZXW6YQ"},
        {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"}, {"\xFF", "74"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DataExtension::base32String(c.bytes), QString::fromLatin1(c.text));
        EXPECT_EQ(DataExtension::dataWithBase32String(QString::fromLatin1(c.text)), c.bytes);
    }
    // Decoding accepts lower and mixed case.
    EXPECT_EQ(DataExtension::dataWithBase32String("mzxq"), QByteArray("fo"));
    EXPECT_EQ(DataExtension::dataWithBase32String("mZxW6ytb"), QByteArray("fooba"));
}

TEST(DataExtensionBase32, RefusesInvalidText)
{
    // Lengths of 1, 3 or 6 characters modulo 8 never come from whole bytes, so they are refused.
    // Four characters carry 20 bits for 2 bytes, leaving 4 spare bits that must be zero.
    for (const QString& text : {QStringLiteral("MZXR"),      // spare bits not zero
                                QStringLiteral("MZX"),       // length 3
                                QStringLiteral("M"),         // length 1
                                QStringLiteral("MZXW6Y"),    // length 6
                                QStringLiteral("MZ1Q"),      // 1 is not in the alphabet
                                QStringLiteral("MZ=Q"),
                                QStringLiteral("MZ\u00C4Q")}) {  // not ASCII
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(DataExtension::dataWithBase32String(text));
    }
}

TEST(DataExtensionCOBS, EncodesTheClassicScheme)
{
    // Empty input encodes to nothing, not even a trailing zero.
    EXPECT_EQ(DataExtension::encodeCOBS(QByteArray()), QByteArray());
    // Each code byte counts itself plus the non-zero bytes before the next zero. So 02 covers 11,
    // the zero becomes the next code 02 covering 22, and 00 ends the frame.
    EXPECT_EQ(DataExtension::encodeCOBS(hex("110022")), hex("0211022200"));
    EXPECT_EQ(DataExtension::encodeCOBS(hex("00")), hex("010100"));
    EXPECT_EQ(DataExtension::encodeCOBS(hex("0000")), hex("01010100"));
    EXPECT_EQ(DataExtension::encodeCOBS(hex("11223300")), hex("041122330100"));

    QByteArray run(254, '\x42');
    // A run of 254 non-zero bytes fills one block whose code is FF, and a fresh block with code 01
    // then closes the data before the final zero.
    EXPECT_EQ(DataExtension::encodeCOBS(run), "\xFF" + run + hex("0100"));
    QByteArray longer(300, '\x07');
    const QByteArray encoded = DataExtension::encodeCOBS(longer);
    // 300 bytes split into 254 under code FF and 46 under code 0x2F, which is 46 + 1.
    EXPECT_EQ(encoded, "\xFF" + longer.left(254) + "\x2F" + longer.mid(254) + QByteArray(1, '\0'));
    // Overhead stays within one code byte per 254 data bytes, plus two.
    EXPECT_LE(encoded.size(), longer.size() + longer.size() / 254 + 2);
}

TEST(DataExtensionCOBS, DecodingGivesTheBytesFollowedByTwoZeros)
{
    EXPECT_EQ(DataExtension::decodeCOBS(QByteArray()), QByteArray());
    // The decoded bytes end with two zeros, so the round trips below check only that the output
    // starts with the input and is no longer than the encoding.
    EXPECT_EQ(DataExtension::decodeCOBS(hex("0211022200")), hex("1100220000"));
    for (const QByteArray& input : {hex("110022"), hex("00"), QByteArray(254, '\x42'), QByteArray(600, '\x05')}) {
        const QByteArray encoded = DataExtension::encodeCOBS(input);
        const QByteArray decoded = DataExtension::decodeCOBS(encoded);
        EXPECT_LE(decoded.size(), encoded.size());
        EXPECT_TRUE(decoded.startsWith(input));
    }
    // A block whose code runs past the end copies what is there.
    EXPECT_EQ(DataExtension::decodeCOBS(hex("0511")), hex("1100"));
}

TEST(DataExtension, SmallOperations)
{
    // Only the low 32 bits are kept, most significant byte first, so 0x0102030405 loses its top
    // byte 01.
    EXPECT_EQ(DataExtension::intToBytes(0x0102030405LL), hex("02030405"));
    EXPECT_EQ(DataExtension::intToBytes(-1), hex("FFFFFFFF"));
    EXPECT_EQ(DataExtension::intToBytes(7), hex("00000007"));

    // An absent array and an empty one differ. Comparison covers every byte rather than stopping
    // at a zero, and arrays of different lengths are unequal.
    EXPECT_TRUE(DataExtension::bytesEqual(std::nullopt, std::nullopt));
    EXPECT_FALSE(DataExtension::bytesEqual(QByteArray(), std::nullopt));
    EXPECT_TRUE(DataExtension::bytesEqual(QByteArray(), QByteArray()));
    EXPECT_TRUE(DataExtension::bytesEqual(hex("0102"), hex("0102")));
    EXPECT_FALSE(DataExtension::bytesEqual(hex("010200AA"), hex("010200BB")));   // differ only after a zero byte
    EXPECT_FALSE(DataExtension::bytesEqual(hex("0102"), hex("010200")));

    // Hex text comes out in upper case with no separators.
    EXPECT_EQ(DataExtension::dataToHex(hex("00ABcd7f")), "00ABCD7F");
    EXPECT_EQ(DataExtension::dataToHex(QByteArray()), "");

    EXPECT_EQ(DataExtension::sha1(QByteArray("abc")), hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
    // Empty input still hashes to a 20-byte digest, while absent input gives no value.
    EXPECT_EQ(DataExtension::sha1(QByteArray())->size(), 20);
    EXPECT_FALSE(DataExtension::sha1(std::nullopt));
}

TEST(DataExtension, RangeOfNullTerminatedBytes)
{
    const QByteArray data = hex("41420043440045");
    // Bytes 0 and 1 come before the zero at index 2, so the range starts at 0 with length 2;
    // starting on a zero gives length 0.
    EXPECT_EQ(DataExtension::rangeOfNullTerminatedBytesFrom(data, 0), (DataExtension::ByteRange{0, 2}));
    EXPECT_EQ(DataExtension::rangeOfNullTerminatedBytesFrom(data, 2), (DataExtension::ByteRange{2, 0}));
    EXPECT_EQ(DataExtension::rangeOfNullTerminatedBytesFrom(data, 3), (DataExtension::ByteRange{3, 2}));
    for (int start : {6, 7, -1}) {   // no zero follows, past the end, negative
        SCOPED_TRACE(start);
        const DataExtension::ByteRange r = DataExtension::rangeOfNullTerminatedBytesFrom(data, start);
        // Each not-found case also reports length 0.
        EXPECT_FALSE(r.found());
        EXPECT_EQ(r.length, 0);
    }
}
