// The MD5 digest against RFC 1321's test suite, against OpenSSL at the final-block boundaries,
// and the text forms' encodings.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "Game/Util/Md5Digest.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::Md5Digest;

// Upper case with the high half of each byte first, so 0xD4 becomes "D4". This must match the form
// ComputeHex returns, as the strings are compared directly.
std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return text;
}

std::string OpenSslMd5(const std::vector<uint8_t>& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(digest, size);
}

// An empty vector gives an array of length zero, not a null array. The difference matters: the
// first is hashed, the second throws.
mr::Array<uint8_t> Bytes(const std::vector<uint8_t>& data)
{
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i)
        bytes[static_cast<int64_t>(i)] = data[i];
    return bytes;
}

class Md5DigestTest : public GameTestSupport::GameTest
{
};

TEST_F(Md5DigestTest, RfcTestSuite)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // Each text goes through both the string and the byte-array overload. The texts are ASCII, so
    // their UTF-8 bytes equal the characters and both must give the same digest.
    for (const auto& [text, digest] : vectors)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(Md5Digest::ComputeHex(mr::String::FromUtf8(text)).ToUtf8(), digest);
        const std::string bytes(text);
        EXPECT_EQ(Md5Digest::ComputeHex(Bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()))).ToUtf8(), digest);
    }
    mr::Array<uint8_t> raw = Md5Digest::Compute(u"abc"_ms);
    // An assertion that stops the test, because the next line reads 16 bytes through the raw
    // pointer whatever the array's length.
    ASSERT_EQ(raw.get_Length(), 16);
    EXPECT_EQ(Hex(raw.Data(), 16), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(Md5DigestTest, FinalBlockBoundariesMatchOpenSsl)
{
    // Padding adds one byte and an 8-byte length. 55 + 9 = 64 still fits one block, while 56 bytes
    // spill into a second; 119 and 120 are the same edge one block later. 63, 64 and 65 surround a
    // full block, and 1000 leaves 40 bytes after 15 blocks.
    for (size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u})
    {
        std::vector<uint8_t> data(size);
        // 37 is odd, so 256 successive bytes are all different (11, 48, 85 and so on), and
        // neighbouring blocks never look alike. A block skipped or hashed twice would change the
        // digest.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 37 + 11);
        EXPECT_EQ(Md5Digest::ComputeHex(Bytes(data)).ToUtf8(), OpenSslMd5(data)) << size << " bytes";
    }
}

TEST_F(Md5DigestTest, TextsHashTheirEncodedBytes)
{
    // UTF-8 unless an encoding is given.
    const std::string utf8 = "Grüße, 世界";
    // The text has characters outside ASCII so that the encodings differ: its 9 characters take 15
    // bytes in UTF-8 and 18 in UTF-16.
    EXPECT_EQ(Md5Digest::ComputeHex(mr::String::FromUtf8(utf8.c_str())).ToUtf8(), OpenSslMd5(std::vector<uint8_t>(utf8.begin(), utf8.end())));
    mr::Array<uint8_t> utf16 = System::Text::Encoding::get_Unicode()->GetBytes(mr::String::FromUtf8(utf8.c_str()));
    std::vector<uint8_t> utf16Bytes(utf16.Data(), utf16.Data() + utf16.get_Length());
    EXPECT_EQ(Md5Digest::ComputeHex(mr::String::FromUtf8(utf8.c_str()), System::Text::Encoding::get_Unicode()).ToUtf8(), OpenSslMd5(utf16Bytes));

    // Missing arguments raise ArgumentNullException.
    EXPECT_THROW(Md5Digest::Compute(mr::Array<uint8_t>()), mr::MirrakExceptionWrapper);
    // A null string throws, unlike the empty string, which has a digest in the suite above.
    EXPECT_THROW(Md5Digest::ComputeHex(mr::String()), mr::MirrakExceptionWrapper);
    // A null encoding passed explicitly throws too; it does not fall back to UTF-8.
    EXPECT_THROW(Md5Digest::ComputeHex(u"a"_ms, mr::Ref<System::Text::Encoding>()), mr::MirrakExceptionWrapper);
}
} // namespace
