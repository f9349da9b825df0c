// The MD5 computation: the four state words, 64-byte blocks read as sixteen little-endian words,
// four rounds of sixteen steps with RFC 1321's shifts and constants, then the final block with the
// 0x80 marker and the message length in bits.
#include "Game/Util/Md5Digest.h"

#include <cstring>

#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
// The four words that carry the hash from block to block. The initial values are MD5's fixed
// start, so each message needs a fresh instance. Words are little-endian throughout: 0x67452301
// stands for the bytes 01 23 45 67.
struct Md5State
{
    uint32_t a = 0x67452301u;
    uint32_t b = 0xefcdab89u;
    uint32_t c = 0x98badcfeu;
    uint32_t d = 0x10325476u;
};

// s must stay between 1 and 31, because a shift by 32 is undefined; the steps below pass 4 to 23.
// Rotating 0x80000001 by 4 gives 0x00000010 | 0x00000008 = 0x00000018.
inline uint32_t Md5RotateLeft(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// The word decoder: sixteen little-endian words from 64 bytes.
inline void Md5DecodeWords(const uint8_t* block, uint32_t (&words)[16])
{
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t* p = block + 4 * i;
        // Assembling the word byte by byte makes the result independent of the host's byte order
        // and of the block's alignment. The casts come before the shifts because a plain p[3]
        // would promote to signed int and could reach the sign bit at << 24. Bytes 80 00 00 00
        // give 0x00000080.
        words[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
            (static_cast<uint32_t>(p[3]) << 24);
    }
}

// The four round steps: b + rotate-left(a + f(b, c, d) + x + t, s).
inline uint32_t Md5StepF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    // A bitwise choice: where b has a 1 the bit comes from c, otherwise from d. The sums rely on
    // unsigned wrap-around modulo 2^32, as in the other three steps.
    return b + Md5RotateLeft(a + ((b & c) | (~b & d)) + x + t, s);
}
inline uint32_t Md5StepG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    // The same kind of choice with d as the selector: b where d has a 1, c where it has a 0.
    return b + Md5RotateLeft(a + ((b & d) | (c & ~d)) + x + t, s);
}
inline uint32_t Md5StepH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    // Parity: a result bit is 1 when an odd number of the three inputs have it set.
    return b + Md5RotateLeft(a + (b ^ c ^ d) + x + t, s);
}
inline uint32_t Md5StepI(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    return b + Md5RotateLeft(a + (c ^ (b | ~d)) + x + t, s);
}

// The block transform: one 64-byte block into the state.
void Md5TransformBlock(Md5State& state, const uint8_t* block)
{
    uint32_t x[16];
    Md5DecodeWords(block, x);
    // Work on copies, since the incoming state is needed again for the additions at the end.
    uint32_t a = state.a, b = state.b, c = state.c, d = state.d;

    // Each step overwrites one word and the next step uses it as its b argument, so the targets
    // cycle a, d, c, b and no two lines can be swapped. This round takes the message words in
    // order, 0 to 15.
    a = Md5StepF(a, b, c, d, x[0], 7, 0xd76aa478u);
    d = Md5StepF(d, a, b, c, x[1], 12, 0xe8c7b756u);
    c = Md5StepF(c, d, a, b, x[2], 17, 0x242070dbu);
    b = Md5StepF(b, c, d, a, x[3], 22, 0xc1bdceeeu);
    a = Md5StepF(a, b, c, d, x[4], 7, 0xf57c0fafu);
    d = Md5StepF(d, a, b, c, x[5], 12, 0x4787c62au);
    c = Md5StepF(c, d, a, b, x[6], 17, 0xa8304613u);
    b = Md5StepF(b, c, d, a, x[7], 22, 0xfd469501u);
    a = Md5StepF(a, b, c, d, x[8], 7, 0x698098d8u);
    d = Md5StepF(d, a, b, c, x[9], 12, 0x8b44f7afu);
    c = Md5StepF(c, d, a, b, x[10], 17, 0xffff5bb1u);
    b = Md5StepF(b, c, d, a, x[11], 22, 0x895cd7beu);
    a = Md5StepF(a, b, c, d, x[12], 7, 0x6b901122u);
    d = Md5StepF(d, a, b, c, x[13], 12, 0xfd987193u);
    c = Md5StepF(c, d, a, b, x[14], 17, 0xa679438eu);
    b = Md5StepF(b, c, d, a, x[15], 22, 0x49b40821u);

    // Second round: the word index starts at 1 and advances by 5 modulo 16 (1, 6, 11, 0, 5, ...).
    a = Md5StepG(a, b, c, d, x[1], 5, 0xf61e2562u);
    d = Md5StepG(d, a, b, c, x[6], 9, 0xc040b340u);
    c = Md5StepG(c, d, a, b, x[11], 14, 0x265e5a51u);
    b = Md5StepG(b, c, d, a, x[0], 20, 0xe9b6c7aau);
    a = Md5StepG(a, b, c, d, x[5], 5, 0xd62f105du);
    d = Md5StepG(d, a, b, c, x[10], 9, 0x02441453u);
    c = Md5StepG(c, d, a, b, x[15], 14, 0xd8a1e681u);
    b = Md5StepG(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
    a = Md5StepG(a, b, c, d, x[9], 5, 0x21e1cde6u);
    d = Md5StepG(d, a, b, c, x[14], 9, 0xc33707d6u);
    c = Md5StepG(c, d, a, b, x[3], 14, 0xf4d50d87u);
    b = Md5StepG(b, c, d, a, x[8], 20, 0x455a14edu);
    a = Md5StepG(a, b, c, d, x[13], 5, 0xa9e3e905u);
    d = Md5StepG(d, a, b, c, x[2], 9, 0xfcefa3f8u);
    c = Md5StepG(c, d, a, b, x[7], 14, 0x676f02d9u);
    b = Md5StepG(b, c, d, a, x[12], 20, 0x8d2a4c8au);

    // Third round: the index starts at 5 and advances by 3 modulo 16 (5, 8, 11, 14, 1, ...).
    a = Md5StepH(a, b, c, d, x[5], 4, 0xfffa3942u);
    d = Md5StepH(d, a, b, c, x[8], 11, 0x8771f681u);
    c = Md5StepH(c, d, a, b, x[11], 16, 0x6d9d6122u);
    b = Md5StepH(b, c, d, a, x[14], 23, 0xfde5380cu);
    a = Md5StepH(a, b, c, d, x[1], 4, 0xa4beea44u);
    d = Md5StepH(d, a, b, c, x[4], 11, 0x4bdecfa9u);
    c = Md5StepH(c, d, a, b, x[7], 16, 0xf6bb4b60u);
    b = Md5StepH(b, c, d, a, x[10], 23, 0xbebfbc70u);
    a = Md5StepH(a, b, c, d, x[13], 4, 0x289b7ec6u);
    d = Md5StepH(d, a, b, c, x[0], 11, 0xeaa127fau);
    c = Md5StepH(c, d, a, b, x[3], 16, 0xd4ef3085u);
    b = Md5StepH(b, c, d, a, x[6], 23, 0x04881d05u);
    a = Md5StepH(a, b, c, d, x[9], 4, 0xd9d4d039u);
    d = Md5StepH(d, a, b, c, x[12], 11, 0xe6db99e5u);
    c = Md5StepH(c, d, a, b, x[15], 16, 0x1fa27cf8u);
    b = Md5StepH(b, c, d, a, x[2], 23, 0xc4ac5665u);

    // Fourth round: the index starts at 0 and advances by 7 modulo 16 (0, 7, 14, 5, 12, ...).
    a = Md5StepI(a, b, c, d, x[0], 6, 0xf4292244u);
    d = Md5StepI(d, a, b, c, x[7], 10, 0x432aff97u);
    c = Md5StepI(c, d, a, b, x[14], 15, 0xab9423a7u);
    b = Md5StepI(b, c, d, a, x[5], 21, 0xfc93a039u);
    a = Md5StepI(a, b, c, d, x[12], 6, 0x655b59c3u);
    d = Md5StepI(d, a, b, c, x[3], 10, 0x8f0ccc92u);
    c = Md5StepI(c, d, a, b, x[10], 15, 0xffeff47du);
    b = Md5StepI(b, c, d, a, x[1], 21, 0x85845dd1u);
    a = Md5StepI(a, b, c, d, x[8], 6, 0x6fa87e4fu);
    d = Md5StepI(d, a, b, c, x[15], 10, 0xfe2ce6e0u);
    c = Md5StepI(c, d, a, b, x[6], 15, 0xa3014314u);
    b = Md5StepI(b, c, d, a, x[13], 21, 0x4e0811a1u);
    a = Md5StepI(a, b, c, d, x[4], 6, 0xf7537e82u);
    d = Md5StepI(d, a, b, c, x[11], 10, 0xbd3af235u);
    c = Md5StepI(c, d, a, b, x[2], 15, 0x2ad7d2bbu);
    b = Md5StepI(b, c, d, a, x[9], 21, 0xeb86d391u);

    // Adding the result to the incoming state, rather than replacing it, chains the blocks
    // together, so they must be processed in message order.
    state.a += a;
    state.b += b;
    state.c += c;
    state.d += d;
}

// The final-block step: the 0 to 63 bytes left, the 0x80 marker, and the length in bits
// (little-endian) in the last 8 bytes, in one block or, after more than 55 bytes, two.
void Md5FinalBlock(Md5State& state, const uint8_t* rest, size_t restSize, uint64_t totalBytes)
{
    // The zero fill is the padding between the marker and the length. restSize must be below 64,
    // or the marker would fall outside the block.
    uint8_t block[64] = {};
    std::memcpy(block, rest, restSize);
    block[restSize] = 0x80;
    // With 55 bytes left the marker sits at index 55 and the length fits from 56 on. With 56 the
    // marker itself takes index 56, so this block goes out without a length and a second one
    // carries it.
    if (restSize > 55)
    {
        Md5TransformBlock(state, block);
        // The message bytes and the marker are already in the state; the second block must hold
        // only zeros and the length.
        std::memset(block, 0, sizeof(block));
    }
    // The length covers the whole message, not just the rest, and is kept modulo 2^64. For a
    // 3-byte message bits is 24, so block[56] is 0x18 and the seven bytes after it are 0.
    const uint64_t bits = totalBytes * 8u;
    for (int i = 0; i < 8; ++i)
        block[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Md5TransformBlock(state, block);
}

mr::Array<uint8_t> Md5Result(const uint8_t (&digest)[Md5Digest::kDigestBytes])
{
    mr::Array<uint8_t> result = mr::Array<uint8_t>::New(Md5Digest::kDigestBytes);
    std::memcpy(result.Data(), digest, Md5Digest::kDigestBytes);
    return result;
}

// Reads kDigestBytes bytes without checking the length, so the array must come from Compute. The
// high half of a byte goes first: 0xD4 becomes "D4". The buffer has no terminator, hence the
// explicit length.
mr::String Md5Hex(mr::Array<uint8_t> digest)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t text[2 * Md5Digest::kDigestBytes];
    const uint8_t* bytes = digest.Data();
    for (size_t i = 0; i < Md5Digest::kDigestBytes; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return mr::String::FromUtf16(text, 2 * Md5Digest::kDigestBytes);
}

// Works for arrays, strings and object references alike, as it needs only ObjectStart. Only null
// is refused: an empty array or text passes and has a digest of its own,
// D41D8CD98F00B204E9800998ECF8427E.
template <class A>
void RequireMd5Argument(const A& argument, const char16_t* name)
{
    if (!argument.ObjectStart())
    {
        const std::u16string_view view(name);
        mr::Throw<System::ArgumentNullException>(mr::String::FromUtf16(view.data(), view.size()),
            mr::String::FromUtf8("Md5Digest: nothing to hash"));
    }
}
} // namespace

void Md5Digest::ComputeDigest(const uint8_t* data, size_t size, uint8_t (&digest)[kDigestBytes])
{
    Md5State state;
    // Rounds down to full blocks: for size 130 whole is 128, the loop runs at offsets 0 and 64,
    // and 2 bytes are left.
    const size_t whole = size / 64 * 64;
    for (size_t offset = 0; offset < whole; offset += 64)
        Md5TransformBlock(state, data + offset);
    // Runs even when nothing is left over, because the marker and the length must always be
    // hashed; a 64-byte message therefore takes two blocks.
    Md5FinalBlock(state, data + whole, size - whole, size);
    const uint32_t words[4] = {state.a, state.b, state.c, state.d};
    // Lowest byte first, matching the way the words were read.
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            digest[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
}

mr::Array<uint8_t> Md5Digest::Compute(mr::Array<uint8_t> bytes)
{
    RequireMd5Argument(bytes, u"bytes");
    uint8_t digest[kDigestBytes];
    ComputeDigest(bytes.Data(), static_cast<size_t>(bytes.get_Length()), digest);
    return Md5Result(digest);
}

mr::Array<uint8_t> Md5Digest::Compute(mr::String text)
{
    RequireMd5Argument(text, u"text");
    return Compute(text, System::Text::Encoding::get_UTF8());
}

// The text is checked first, so it is the one named when both are missing. The digest depends on
// the encoded bytes, so the same text can hash differently under another encoding.
mr::Array<uint8_t> Md5Digest::Compute(mr::String text, mr::Ref<System::Text::Encoding> encoding)
{
    RequireMd5Argument(text, u"text");
    RequireMd5Argument(encoding, u"encoding");
    return Compute(encoding->GetBytes(text));
}

// The three hexadecimal forms leave argument checks to the matching Compute, whose exceptions pass
// straight through.
mr::String Md5Digest::ComputeHex(mr::Array<uint8_t> bytes)
{
    return Md5Hex(Compute(bytes));
}

mr::String Md5Digest::ComputeHex(mr::String text)
{
    return Md5Hex(Compute(text));
}

mr::String Md5Digest::ComputeHex(mr::String text, mr::Ref<System::Text::Encoding> encoding)
{
    return Md5Hex(Compute(text, encoding));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Md5Digest, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Md5Digest");
    MR_CTOR(c, ctor);
    // Compute and ComputeHex are overloaded, so each entry spells out its signature to select one
    // overload; keep these in step with the header.
    MR_STATIC_METHOD_SIG(c, Compute, mr::Public, mr::Array<uint8_t>(mr::Array<uint8_t>));
    MR_STATIC_METHOD_SIG(c, Compute, mr::Public, mr::Array<uint8_t>(mr::String));
    MR_STATIC_METHOD_SIG(c, Compute, mr::Public, mr::Array<uint8_t>(mr::String, mr::Ref<System::Text::Encoding>));
    MR_STATIC_METHOD_SIG(c, ComputeHex, mr::Public, mr::String(mr::Array<uint8_t>));
    MR_STATIC_METHOD_SIG(c, ComputeHex, mr::Public, mr::String(mr::String));
    MR_STATIC_METHOD_SIG(c, ComputeHex, mr::Public, mr::String(mr::String, mr::Ref<System::Text::Encoding>));
}
