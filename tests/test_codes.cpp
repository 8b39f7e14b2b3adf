// Customer code primitives: MD5 text form, the payload cipher and the payload kinds.

#include "CodePayload.h"
#include "DataCrypto.h"
#include "Md5.h"
#include "SigningSalt.h"

#include <QTest>

#include <optional>

using Bytes = QByteArray;
using OptBytes = std::optional<QByteArray>;
using OptText = std::optional<QString>;

namespace {

QByteArray sequence(int size)
{
    // Leaving the buffer uninitialised is harmless because the loop writes every byte. Since 37 is
    // odd, any 256 consecutive indices give every byte value exactly once. For example, i = 7
    // gives 270 & 0xff = 14.
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 37 + 11) & 0xff);
    return data;
}

// Qt's own base64, broken into CR LF separated lines of 64 characters: an independent reference.
QString referenceBase64(const QByteArray& data)
{
    // Separators go only between chunks, so there is no trailing CR LF, and empty input gives an
    // empty string. For 49 bytes, flat has 68 characters: a 64-character line, CR LF, then 4
    // characters.
    const QByteArray flat = data.toBase64();
    QByteArrayList lines;
    for (qsizetype i = 0; i < flat.size(); i += 64)
        lines.append(flat.mid(i, 64));
    return QString::fromLatin1(lines.join("\r\n"));
}

// This helper encrypts with the payload key and renders the result as text. It assumes encryption
// succeeds, because value() on an empty std::optional throws std::bad_optional_access.
QString codeOf(const QByteArray& plain, const QString& key = DataCrypto::codePayloadKey())
{
    return DataCrypto::base64EncodedString(DataCrypto::AES128EncryptWithKey(plain, key).value());
}

}   // namespace

// QtTest runs each slot once per row of the table built by the same-named *_data slot. QFETCH must
// name the columns with the same types used in addColumn.
class TestCodes : public QObject {
    Q_OBJECT

private slots:
    void md5_data();
    void md5();
    void codePayloadKey();

    void base64Decode_data();
    void base64Decode();
    void base64Encode_data();
    void base64Encode();
    void base64RoundTrip_data();
    void base64RoundTrip();

    void encryptedSize_data();
    void encryptedSize();
    void decryptRejects_data();
    void decryptRejects();
    void cipherRoundTrip_data();
    void cipherRoundTrip();
    void shortKeyIsZeroPadded();
    void knownAnswer_data();
    void knownAnswer();

    void decipherCode_data();
    void decipherCode();

    void classify_data();
    void classify();
    void partnerOrder_data();
    void partnerOrder();
};

// Both rows and the md5 slot expect an empty QString to hash like zero bytes. The "stops at zero"
// row expects the digest of "abc", so hashing must end at the first NUL in both overloads.
void TestCodes::md5_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    // Expected values from the openssl command line.
    QTest::newRow("empty") << QString() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc"
                         << "900150983cd24fb0d6963f7d28e17f72";
    // The salt's digest feeds codePayloadKey, which the codePayloadKey slot checks.
    QTest::newRow("salt") << QString::fromLatin1(kSigningSalt) << "08be1ee3994e8e9a3337244313cafd1b";
    QTest::newRow("utf-8") << QStringLiteral("中文") << "a7bac2239fcdcb3a067903d8077c4a07";
    QTest::newRow("stops at zero") << QStringLiteral("abc") + QChar(0) + QStringLiteral("def")
                                   << "900150983cd24fb0d6963f7d28e17f72";
}

// Both overloads must give the same digest. The UTF-8 row shows the QString overload hashes the
// UTF-8 encoding.
void TestCodes::md5()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(Md5::hexDigest(text), hex);
    QCOMPARE(Md5::hexDigest(text.toUtf8()), hex);
}

// The 16 hex characters are exactly the AES-128 key length, so this key needs neither zero padding
// nor the over-length rejection seen in decryptRejects.
void TestCodes::codePayloadKey()
{
    // Characters 8..23 of the salt's digest above.
    QCOMPARE(DataCrypto::codePayloadKey(), QStringLiteral("994e8e9a33372443"));
}

// The decoder is lenient about some input and strict about other input. It skips characters
// outside the standard alphabet (blanks, CR LF, '-', '_', NUL) and ignores '=' wherever it
// appears. It turns leftover bits into whole bytes only: "QUI" has 18 bits and gives 2 bytes, "QQ"
// has 12 bits and gives 1 byte, and "Q" has only 6 bits and gives nothing. Any non-ASCII
// character, even Latin-1 é, empties the whole result.
void TestCodes::base64Decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("full group") << "QUJD" << Bytes("ABC");
    QTest::newRow("no padding") << "QUI" << Bytes("AB");
    QTest::newRow("padding") << "QUI=" << Bytes("AB");
    QTest::newRow("blanks skipped") << "Q U I =" << Bytes("AB");
    QTest::newRow("two characters") << "QQ" << Bytes("A");
    QTest::newRow("one character") << "Q" << Bytes();
    QTest::newRow("empty") << "" << Bytes();
    QTest::newRow("CR LF after group") << "QUJD\r\n" << Bytes("ABC");
    QTest::newRow("equals after group") << "QUJD==" << Bytes("ABC");
    QTest::newRow("leading junk") << "==\t QUJD" << Bytes("ABC");
    QTest::newRow("url alphabet skipped") << "Q-U_JD" << Bytes("ABC");
    QTest::newRow("zero character skipped") << QStringLiteral("QU") + QChar(0) + QStringLiteral("JD") << Bytes("ABC");
    QTest::newRow("across lines") << "QUJD\r\nREVG" << Bytes("ABCDEF");
    // '/', '7' and '9' are sextets 63, 59 and 61, so the bits regroup into 0xff 0xfe 0xfd.
    QTest::newRow("high bits") << "//79" << Bytes("\xff\xfe\xfd");
    QTest::newRow("non-ASCII") << QStringLiteral("QUJD中") << Bytes();
    QTest::newRow("non-ASCII Latin-1") << QStringLiteral("QUJDé") << Bytes();
}

void TestCodes::base64Decode()
{
    QFETCH(QString, text);
    QFETCH(Bytes, bytes);
    QCOMPARE(DataCrypto::dataFromBase64String(text), bytes);
}

// Encoding always pads with '=' and wraps at 64 output characters. The sizes straddle line ends:
// 48 bytes fill exactly one 64-character line with no CR LF, and 49 bytes start a second line.
// Likewise, 96 bytes fill exactly two lines and 97 bytes start a third.
void TestCodes::base64Encode_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << Bytes() << "";
    QTest::newRow("one byte") << Bytes("A") << "QQ==";
    QTest::newRow("two bytes") << Bytes("AB") << "QUI=";
    QTest::newRow("three bytes") << Bytes("ABC") << "QUJD";
    for (int size : {47, 48, 49, 95, 96, 97, 200}) {
        const QByteArray data = sequence(size);
        QTest::addRow("%d bytes", size) << data << referenceBase64(data);
    }
}

void TestCodes::base64Encode()
{
    QFETCH(Bytes, bytes);
    QFETCH(QString, text);
    QCOMPARE(DataCrypto::base64EncodedString(bytes), text);
}

void TestCodes::base64RoundTrip_data()
{
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 2, 3, 4, 16, 47, 48, 49, 50, 64, 100, 255, 1000})
        QTest::addRow("%d", size) << size;
}

void TestCodes::base64RoundTrip()
{
    QFETCH(int, size);
    const QByteArray data = sequence(size);
    const QString text = DataCrypto::base64EncodedString(data);
    // The decoder skips the CR LF that the encoder inserts, so decoding always inverts encoding at
    // every listed size.
    QCOMPARE(DataCrypto::dataFromBase64String(text), data);
    // The 49-byte case spelled out: one full line, CR LF, four characters ending in "==".
    if (size == 49) {
        QCOMPARE(text.size(), 64 + 2 + 4);
        QCOMPARE(text.mid(64, 2), QStringLiteral("\r\n"));
        QVERIFY(text.endsWith(QStringLiteral("==")));
    }
}

// Ciphertext size is (n / 16 + 1) * 16, matching the openssl padding used in knownAnswer. For
// example, 17 bytes give 2 * 16 = 32.
void TestCodes::encryptedSize_data()
{
    QTest::addColumn<int>("plainSize");
    QTest::addColumn<int>("cipherSize");
    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("15") << 15 << 16;
    QTest::newRow("16 gets a full padding block") << 16 << 32;
    QTest::newRow("17") << 17 << 32;
    QTest::newRow("32") << 32 << 48;
}

void TestCodes::encryptedSize()
{
    QFETCH(int, plainSize);
    QFETCH(int, cipherSize);
    // Only the plaintext length matters here, so the contents come from sequence.
    const OptBytes cipher = DataCrypto::AES128EncryptWithKey(sequence(plainSize), DataCrypto::codePayloadKey());
    QVERIFY(cipher);
    QCOMPARE(cipher->size(), cipherSize);
}

void TestCodes::decryptRejects_data()
{
    QTest::addColumn<Bytes>("cipher");
    QTest::addColumn<QString>("key");
    const QString key = DataCrypto::codePayloadKey();
    // A 16-byte plaintext encrypts to 32 bytes, with the second block holding only padding. The
    // cuts at 15, 17 and 31 bytes fall on either side of both block boundaries.
    const QByteArray good = DataCrypto::AES128EncryptWithKey("0123456789abcdef", key).value();
    QTest::newRow("empty") << Bytes() << key;
    QTest::newRow("1 byte") << Bytes("x") << key;
    QTest::newRow("15 bytes") << good.left(15) << key;
    QTest::newRow("17 bytes") << good.left(17) << key;
    QTest::newRow("31 bytes") << good.left(31) << key;
    // The first block alone decrypts to "0123456789abcdef", whose last byte is no padding.
    QTest::newRow("bad padding") << good.left(16) << key;
    // This key is 17 characters, and over-length keys are rejected rather than cut to 16.
    QTest::newRow("key longer than 16 bytes") << good << key + QStringLiteral("x");
}

void TestCodes::decryptRejects()
{
    QFETCH(Bytes, cipher);
    QFETCH(QString, key);
    QVERIFY(!DataCrypto::AES128DecryptWithKey(cipher, key));
}

void TestCodes::cipherRoundTrip_data()
{
    QTest::addColumn<Bytes>("plain");
    QTest::addColumn<QString>("key");
    const QString payloadKey = DataCrypto::codePayloadKey();
    // The rows cover empty plaintext, all-zero bytes, a short key, an empty key and a non-ASCII
    // key. Every one is expected to encrypt and decrypt back to the same bytes.
    QTest::newRow("empty") << Bytes() << payloadKey;
    QTest::newRow("payload") << Bytes("1011000012345678") << payloadKey;
    QTest::newRow("binary 100") << sequence(100) << payloadKey;
    QTest::newRow("zero bytes") << Bytes(33, '\0') << payloadKey;
    QTest::newRow("short key") << sequence(40) << "abc";
    QTest::newRow("empty key") << sequence(40) << "";
    // Each of the five characters takes three bytes in UTF-8, giving 15, one byte under the key
    // length.
    QTest::newRow("non-ASCII key, 15 bytes") << sequence(40) << QStringLiteral("密钥测试文");
}

void TestCodes::cipherRoundTrip()
{
    QFETCH(Bytes, plain);
    QFETCH(QString, key);
    const OptBytes cipher = DataCrypto::AES128EncryptWithKey(plain, key);
    QVERIFY(cipher);
    QVERIFY(*cipher != plain);
    QCOMPARE(DataCrypto::AES128DecryptWithKey(*cipher, key), OptBytes(plain));
}

// The 16-character key, "abc" followed by 13 NUL characters, shows that short keys are filled with
// zero bytes. The second check shows the key bytes do change the result. Equal outputs from
// separate calls rely on ECB taking no IV, so encryption is deterministic.
void TestCodes::shortKeyIsZeroPadded()
{
    const QByteArray plain = sequence(37);
    const QString padded = QStringLiteral("abc") + QString(13, QChar(0));
    QCOMPARE(DataCrypto::AES128EncryptWithKey(plain, QStringLiteral("abc")),
             DataCrypto::AES128EncryptWithKey(plain, padded));
    QVERIFY(DataCrypto::AES128EncryptWithKey(plain, QStringLiteral("abc"))
            != DataCrypto::AES128EncryptWithKey(plain, QStringLiteral("abd")));
}

// Sizes follow from the padding rule. The 16-byte account payload becomes 32 cipher bytes, which
// is 44 characters ending in one '='. "1013张三" is 10 UTF-8 bytes, so one 16-byte block gives 24
// characters ending in "==". Empty plaintext gives one full padding block.
void TestCodes::knownAnswer_data()
{
    QTest::addColumn<Bytes>("plain");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("base64");
    // Computed with: printf '%s' PLAIN | openssl enc -aes-128-ecb -K <hex of key, zero-padded> -nosalt | base64
    const QString payloadKey = DataCrypto::codePayloadKey();
    QTest::newRow("account payload") << Bytes("1011000012345678") << payloadKey
                                     << "weMxeF2va/a8zklu+nHvzvwpjTZIOorimps9uAkgGMM=";
    QTest::newRow("customer payload, UTF-8")
        << QStringLiteral("1013张三").toUtf8() << payloadKey << "/TSmFa5tXYmEEi6zcpGdTA==";
    QTest::newRow("short key") << Bytes("hello") << "abc"
                               << "d1QG4T2tivoi0Kiu3NEmZQ==";
    QTest::newRow("short key, empty plain") << Bytes() << "abc"
                                            << "84nJSjeW9wK5xL3zsqWIXA==";
}

void TestCodes::knownAnswer()
{
    QFETCH(Bytes, plain);
    QFETCH(QString, key);
    QFETCH(QString, base64);
    // Each ciphertext is under 48 bytes, so the base64 text has no line breaks and must match
    // exactly.
    QCOMPARE(codeOf(plain, key), base64);
    QCOMPARE(DataCrypto::AES128DecryptWithKey(DataCrypto::dataFromBase64String(base64), key), OptBytes(plain));
}

// decipherCode succeeds only when the text decodes, decrypts with the payload key, and yields
// non-empty valid UTF-8; otherwise it returns an empty optional. "hello" decodes to 3 bytes, and
// the 16 digits decode to 12 bytes; neither is a block multiple. Non-ASCII text decodes to
// nothing.
void TestCodes::decipherCode_data()
{
    QTest::addColumn<QString>("qrText");
    QTest::addColumn<OptText>("payload");
    const QString account = QStringLiteral("weMxeF2va/a8zklu+nHvzvwpjTZIOorimps9uAkgGMM=");
    QTest::newRow("account") << account << OptText(QStringLiteral("1011000012345678"));
    QTest::newRow("UTF-8") << "/TSmFa5tXYmEEi6zcpGdTA==" << OptText(QStringLiteral("1013张三"));
    QTest::newRow("wrapped and spaced") << account.left(20) + QStringLiteral("\r\n ") + account.mid(20)
                                        << OptText(QStringLiteral("1011000012345678"));
    QTest::newRow("long payload over several lines")
        << DataCrypto::encipherCode(QString(100, u'9')) << OptText(QString(100, u'9'));
    QTest::newRow("empty text") << "" << OptText();
    QTest::newRow("plain text") << "hello" << OptText();
    QTest::newRow("plain number") << "1011000012345678" << OptText();
    QTest::newRow("non-ASCII text") << QStringLiteral("二维码") << OptText();
    // Twenty-two characters carry 132 bits, which is one full 16-byte block. That block decrypts
    // to "1011000012345678" without a padding block.
    QTest::newRow("truncated cipher") << account.left(22) << OptText();
    QTest::newRow("empty payload") << codeOf(Bytes()) << OptText();
    QTest::newRow("invalid UTF-8") << codeOf(Bytes("\xff\xfe"
                                                   "abc"))
                                   << OptText();
    // In these rows decryption succeeds, but the bytes are a cut multi-byte sequence, a
    // UTF-8-encoded surrogate, or stray high bytes. Each must still be rejected.
    QTest::newRow("cut UTF-8 sequence") << codeOf(Bytes("1013\xe5\xbc")) << OptText();
    QTest::newRow("UTF-8 surrogate") << codeOf(Bytes("1013\xed\xa0\x80")) << OptText();
    QTest::newRow("other key") << codeOf(Bytes("1011000012345678"), QStringLiteral("0123456789abcdef")) << OptText();
}

void TestCodes::decipherCode()
{
    QFETCH(QString, qrText);
    QFETCH(OptText, payload);
    QCOMPARE(DataCrypto::decipherCode(qrText), payload);
    // For rows that succeed, the payload must also survive encipherCode followed by decipherCode.
    if (payload)
        QCOMPARE(DataCrypto::decipherCode(DataCrypto::encipherCode(*payload)), payload);
}

// The rows fix the precedence. An account prefix (1011 or 1012, any length) wins first. Next comes
// the 12-character direct-order prefix. Then comes exactly 31 characters ending in the
// case-sensitive suffix, which makes a coupon whose value is the first 24 characters. After that,
// a 1013 prefix makes a customer, with the prefix stripped. Anything else non-empty is a platform
// order kept whole, and empty text is Invalid.
void TestCodes::classify_data()
{
    using Kind = CodePayload::Kind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kindName");

    const QString suffix = QStringLiteral("RMTPXWE");
    const QString order24 = QStringLiteral("202401010000000000001234");
    QTest::newRow("empty") << "" << Kind::Invalid << ""
                           << "";
    QTest::newRow("account 1011, no length check") << "1011" << Kind::Account1011 << "1011"
                                                   << "account-1011";
    QTest::newRow("account 1011") << "1011000012345678" << Kind::Account1011 << "1011000012345678"
                                  << "account-1011";
    QTest::newRow("account prefix wins over coupon suffix")
        << "1011" + order24 + suffix << Kind::Account1011 << "1011" + order24 + suffix << "account-1011";
    QTest::newRow("account 1012") << "1012000012345678" << Kind::Account1012 << "1012000012345678"
                                  << "account-1012";
    QTest::newRow("direct order alone") << "1009ZX000000" << Kind::DirectOrder << "1009ZX000000"
                                        << "direct-order";
    QTest::newRow("direct order longer") << "1009ZX000000123" << Kind::DirectOrder << "1009ZX000000123"
                                         << "direct-order";
    QTest::newRow("direct prefix wins over coupon suffix")
        << "1009ZX000000" + order24.left(12) + suffix << Kind::DirectOrder << "1009ZX000000" + order24.left(12) + suffix
        << "direct-order";
    QTest::newRow("direct prefix cut short") << "1009ZX00000" << Kind::PlatformOrder << "1009ZX00000"
                                             << "platform-order";
    QTest::newRow("coupon, 31 characters") << order24 + suffix << Kind::Coupon << order24 << "coupon";
    QTest::newRow("30 characters with suffix is an order")
        << order24.left(23) + suffix << Kind::PlatformOrder << order24.left(23) + suffix << "platform-order";
    // The text is 4 + 20 + 7 = 31 characters, so the coupon rule applies before the customer rule.
    QTest::newRow("1013 with suffix is a coupon")
        << "1013" + order24.left(20) + suffix << Kind::Coupon << "1013" + order24.left(20) << "coupon";
    // At 30 characters the coupon rule fails, so the 1013 prefix is stripped and the suffix stays
    // in the value.
    QTest::newRow("1013, 30 characters with suffix is a customer")
        << "1013" + order24.left(19) + suffix << Kind::Customer << order24.left(19) + suffix << "customer";
    QTest::newRow("suffix is case-sensitive")
        << order24 + suffix.toLower() << Kind::PlatformOrder << order24 + suffix.toLower() << "platform-order";
    QTest::newRow("customer") << "1013zhangsan" << Kind::Customer << "zhangsan"
                              << "customer";
    QTest::newRow("customer, non-ASCII") << QStringLiteral("1013张三") << Kind::Customer << QStringLiteral("张三")
                                         << "customer";
    QTest::newRow("customer prefix alone") << "1013" << Kind::Customer << ""
                                           << "customer";
    QTest::newRow("short account-like") << "101" << Kind::PlatformOrder << "101"
                                        << "platform-order";
    QTest::newRow("partner order number") << "TNHG0001" << Kind::PlatformOrder << "TNHG0001"
                                          << "platform-order";
    QTest::newRow("platform order") << "202401010001" << Kind::PlatformOrder << "202401010001"
                                    << "platform-order";
}

void TestCodes::classify()
{
    using Kind = CodePayload::Kind;
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, value);
    QFETCH(QString, kindName);
    // kindName gives a lowercase hyphenated label for each kind, for example Account1011 gives
    // "account-1011" and Invalid gives an empty string.
    const CodePayload code = CodePayload::classify(text);
    QCOMPARE(code.kind, kind);
    QCOMPARE(code.value, value);
    QCOMPARE(code.kindName(), kindName);
}

// An order counts as a partner order if the company exactly matches one of three listed names,
// compared case-sensitively. It also counts if the order number starts with "TNHG"; a "TNHG"
// elsewhere in the number does not count. The coupon suffix used as a company name matches neither
// rule.
void TestCodes::partnerOrder_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("orderNumber");
    QTest::addColumn<bool>("partner");
    QTest::newRow("QLBKAPP") << "QLBKAPP"
                             << "202401010001" << true;
    QTest::newRow("PRVMZ") << "PRVMZ"
                           << "202401010001" << true;
    QTest::newRow("WKDLAPP") << "WKDLAPP"
                             << "202401010001" << true;
    QTest::newRow("TNHG order, any company") << "OTHER"
                                             << "TNHG0001" << true;
    QTest::newRow("TNHG order, no company") << ""
                                            << "TNHG" << true;
    QTest::newRow("other company") << "OTHER"
                                   << "202401010001" << false;
    QTest::newRow("company is case-sensitive") << "qlbkapp"
                                               << "202401010001" << false;
    QTest::newRow("TNHG inside the number") << ""
                                            << "01TNHG" << false;
    QTest::newRow("coupon channel is no company") << "RMTPXWE"
                                                  << "202401010001" << false;
}

void TestCodes::partnerOrder()
{
    QFETCH(QString, company);
    QFETCH(QString, orderNumber);
    QFETCH(bool, partner);
    QCOMPARE(CodePayload::isPartnerOrder(company, orderNumber), partner);
}

// This macro supplies a main with a QCoreApplication and no GUI. The moc include is needed because
// the Q_OBJECT class is declared inside this .cpp file.
QTEST_GUILESS_MAIN(TestCodes)
#include "test_codes.moc"
