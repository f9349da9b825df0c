/*
 * Converts between UTF-8 and 16-bit code units in layers. ReadSequence checks and decodes one
 * UTF-8 sequence, DecodeUTF8Units repeats it and lets a small callback choose the stored value,
 * and EncodeUTF16ToUTF8 goes the other way. These cores move the caller's cursors past whole
 * sequences only, so a stop leaves them at the input that caused it. The bool wrappers run the
 * cores leniently on local cursors and pass the code through WrapperResult, which decides what
 * counts as success. Two overloads size a container for the worst case, convert, then shrink it.
 */
#include "Runtime/Core/UnicodeConversion.h"

namespace
{
// Indexed by the number of trailing bytes. ReadSequence adds up whole bytes, marker bits included,
// and one subtraction of the entry takes all the markers out.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by sequence length in bytes, so entry 0 is only a filler.
const uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxLegalUTF32 = 0x10FFFF;

int TrailingBytes(uint8_t lead)
{
    // A stray continuation byte (0x80 to 0xBF) also answers 0; it is then refused by the legality
    // check as a one-byte sequence.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Steps shared by both decoders: checks and accumulates one sequence.
ConversionResult ReadSequence(const uint8_t* source, const uint8_t* sourceEnd, uint32_t& value, int& length)
{
    const int trailing = TrailingBytes(*source);
    // Must come before the legality check, which reads every byte of the sequence. With trailing 1
    // and one byte left, 1 >= 1 stops here.
    if (trailing >= sourceEnd - source)
        return kSourceExhausted;
    // Leads from 0xF8 up give lengths of 5 and 6, which are refused here.
    if (!IsLegalUTF8Sequence(source, trailing + 1))
        return kSourceIllegal;
    value = 0;
    for (int i = 0; i <= trailing; ++i)
    {
        // For C3 A9: 0xC3 shifted by 6 is 0x30C0, adding 0xA9 gives 0x3169, and subtracting 0x3080
        // leaves 0xE9.
        value += source[i];
        if (i < trailing)
            value <<= 6;
    }
    value -= kOffsetsFromUTF8[trailing];
    length = trailing + 1;
    return kConversionOK;
}
} // namespace

// `length` must be the length the lead byte implies; the function does not compare the two.
bool IsLegalUTF8Sequence(const uint8_t* bytes, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    const uint8_t lead = bytes[0];
    if (length > 1)
    {
        const uint8_t second = bytes[1];
        // These second bytes pass the range test above but spell overlong forms (after E0 and F0),
        // surrogates (after ED) or values above 0x10FFFF (after F4).
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
    }
    // C0 and C1 could only start overlong two-byte forms, and leads above F4 would exceed
    // 0x10FFFF.
    return lead <= 0x7F || (lead >= 0xC2 && lead <= 0xF4);
}

// The decoding loop shared by the UTF-8 readers: `mapValue` turns one decoded scalar into the
// unit stored, or answers an error that stops the loop before anything is written.
template <typename Unit, typename MapValue>
static ConversionResult DecodeUTF8Units(const uint8_t** sourceStart, const uint8_t* sourceEnd, Unit** targetStart,
    Unit* targetEnd, MapValue mapValue)
{
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd)
    {
        uint32_t value = 0;
        int length = 0;
        result = ReadSequence(source, sourceEnd, value, length);
        if (result != kConversionOK)
            break;
        // Tested after the sequence is read, so a bad sequence is reported as such even when the
        // output is already full.
        if (target >= targetEnd)
        {
            result = kTargetExhausted;
            break;
        }
        result = mapValue(value);
        if (result != kConversionOK)
            break;
        *target++ = static_cast<Unit>(value);
        // Moves only once the unit is stored; each break above therefore leaves the cursor at the
        // start of the sequence.
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult DecodeUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
    uint16_t* targetEnd, ConversionFlags flags)
{
    return DecodeUTF8Units(sourceStart, sourceEnd, targetStart, targetEnd, [flags](uint32_t& value) {
        const bool beyondPlane = value > 0xFFFF;
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (!beyondPlane && !surrogate)
            return kConversionOK;
        // Strict mode does not refuse code points above 0xFFFF as such: F0 9F 98 80 decodes to
        // 0x1F600 and is stored as 0xFFFD in both modes.
        if (flags == kStrictConversion && (surrogate || value > kMaxLegalUTF32))
            return kSourceIllegal;
        value = kReplacementCharacter;
        return kConversionOK;
    });
}

ConversionResult DecodeUTF8ToCodeUnits(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart,
    uint32_t* targetEnd)
{
    return DecodeUTF8Units(sourceStart, sourceEnd, targetStart, targetEnd, [](uint32_t& value) {
        // Keeps the low half without a replacement character, so 0x1F600 is stored as 0xF600.
        value &= 0xFFFF;
        return kConversionOK;
    });
}

ConversionResult EncodeUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
    uint8_t* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // Remembered because `source` moves before the unit is known to be convertible and to fit;
        // the stops below rewind to it.
        const uint16_t* unitStart = source;
        uint32_t ch = *source++;
        if (ch >= 0xD800 && ch <= 0xDBFF)
        {
            if (source < sourceEnd)
            {
                const uint32_t low = *source;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600. A high surrogate
                    // without its partner is encoded on its own in lenient mode, and the unit
                    // after it is read in the next round.
                    ch = ((ch - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                    ++source;
                }
                else if (flags == kStrictConversion)
                {
                    source = unitStart;
                    result = kSourceIllegal;
                    break;
                }
            }
        }
        else if (ch >= 0xDC00 && ch <= 0xDFFF && flags == kStrictConversion)
        {
            source = unitStart;
            result = kSourceIllegal;
            break;
        }
        const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // The whole sequence must fit, so the output is not left with a partial character.
        if (targetEnd - target < bytes)
        {
            source = unitStart;
            result = kTargetExhausted;
            break;
        }
        // Fills from the last byte back, six bits at a time, leaving the lead's bits in `ch`.
        // 0x1F600 yields 80, 98, 9F, and then 0 | 0xF0 for the lead.
        for (int i = bytes - 1; i > 0; --i)
        {
            target[i] = static_cast<uint8_t>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        target[0] = static_cast<uint8_t>(ch | kFirstByteMark[bytes]);
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace
{
bool WrapperResult(ConversionResult code, size_t written, size_t* outCount, ConversionResult* result)
{
    if (result != nullptr)
        *result = code;
    // The buffer may already hold units decoded before the illegal sequence; the count of 0 tells
    // the caller to ignore them.
    if (code == kSourceIllegal)
    {
        if (outCount != nullptr)
            *outCount = 0;
        return false;
    }
    if (outCount != nullptr)
        *outCount = written;
    // kSourceExhausted passes as success: the bytes 61 C3 give true and a count of 1, and only
    // `result` shows the cut.
    return code != kTargetExhausted;
}
} // namespace

bool UTF8ToUTF16(const char* text, size_t length, uint16_t* output, size_t capacity, size_t* outCount, ConversionResult* result)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* target = output;
    const ConversionResult code =
        text == nullptr ? kConversionOK : DecodeUTF8ToUTF16(&source, source + length, &target, output + capacity, kLenientConversion);
    return WrapperResult(code, static_cast<size_t>(target - output), outCount, result);
}

bool UTF16ToUTF8(const uint16_t* units, size_t count, char* output, size_t capacity, size_t* outBytes, ConversionResult* result)
{
    const uint16_t* source = units;
    uint8_t* start = reinterpret_cast<uint8_t*>(output);
    uint8_t* target = start;
    const ConversionResult code =
        units == nullptr ? kConversionOK : EncodeUTF16ToUTF8(&source, source + count, &target, start + capacity, kLenientConversion);
    return WrapperResult(code, static_cast<size_t>(target - start), outBytes, result);
}

bool UTF16ToUTF8(const uint16_t* units, size_t count, core::string& out, ConversionResult* result)
{
    // Keeps count * 4 below from wrapping to a small size.
    if (count > (SIZE_MAX - 1) / 4)
    {
        out.clear();
        if (result != nullptr)
            *result = kTargetExhausted;
        return false;
    }
    out.resize(count * 4);
    if (out.size() != count * 4)
        return false;
    size_t written = 0;
    const bool ok = UTF16ToUTF8(units, count, out.data(), count * 4, &written, result);
    // Drops the unused tail of the worst-case buffer; null `units` leave `out` empty.
    out.resize(written);
    return ok;
}

bool UTF8ToCodeUnits(const char* text, size_t length, uint32_t* output, size_t capacity, size_t* outCount, ConversionResult* result)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint32_t* target = output;
    const ConversionResult code =
        text == nullptr ? kConversionOK : DecodeUTF8ToCodeUnits(&source, source + length, &target, output + capacity);
    return WrapperResult(code, static_cast<size_t>(target - output), outCount, result);
}

bool StringToCodeUnits(const core::string& text, dynamic_array<uint32_t>& out)
{
    // A sequence yields one element and takes at least one byte, so the byte count is enough room.
    out.resize_uninitialized(text.size(), true);
    if (out.size() != text.size())
        return false;
    size_t count = 0;
    const bool ok = UTF8ToCodeUnits(text.c_str(), text.size(), out.data(), out.size(), &count);
    out.resize_uninitialized(count);
    return ok;
}
