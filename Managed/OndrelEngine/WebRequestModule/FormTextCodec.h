// OndrelEngine.Networking.FormTextCodec: byte-level percent escaping and unescaping for URL
// texts and form bodies. Pure managed code; any thread (the tables are set once by the static
// constructor and only read after).
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Networking
{
class FormTextCodec : public mr::Object
{
    MR_CLASS(FormTextCodec, mr::Object)
    struct Statics
    {
        uint8_t urlEscapeByte;
        mr::Array<uint8_t> urlSpaceReplacement; // "+"
        mr::Array<uint8_t> urlForbidden;        // printable bytes that URL encoding always escapes
        mr::Array<uint8_t> hexDigitsLower;
        mr::Array<uint8_t> hexDigitsUpper;      // the URL encoder's alphabet
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    /// Space becomes "+", control bytes, bytes above 126 and the forbidden set become "%XX".
    static mr::Array<uint8_t> UrlEncodeBytes(mr::Array<uint8_t> input);
    /// "+" becomes space and "%XX" its byte; an escape among the last two bytes is kept.
    static mr::Array<uint8_t> UrlDecodeBytes(mr::Array<uint8_t> input);

    static mr::Array<uint8_t> Encode(mr::Array<uint8_t> input, uint8_t escape, mr::Array<uint8_t> space, mr::Array<uint8_t> forbidden,
        mr::Array<uint8_t> digits);
    static mr::Array<uint8_t> Decode(mr::Array<uint8_t> input, uint8_t escape, mr::Array<uint8_t> space);
    /// Digits '0'-'9', 'a'-'f' and 'A'-'K' (10 to 20); a digit above 15 makes the byte '?'.
    static uint8_t HexPairToByte(mr::Array<uint8_t> bytes, int32_t offset);
    static mr::Array<uint8_t> ByteToHexPair(uint8_t value, mr::Array<uint8_t> digits);
    static bool ContainsByte(mr::Array<uint8_t> bytes, uint8_t value);
    static bool MatchesAt(mr::Array<uint8_t> bytes, int32_t index, mr::Array<uint8_t> pattern);
};
} // namespace OndrelEngine::Networking
