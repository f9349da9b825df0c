/*
 * Chooses a software decoder for a compressed format, checks the sizes and buffers, and hands the
 * work over. Source formats are first reduced to a Decoder value, which together with the
 * requested destination decides the pixel format written. GetDecompressedFormat and
 * DecompressTextureData share both steps, so a caller can ask for the output format, allocate for
 * it and then decode. No state is kept between calls.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace TextureDecompressionDetail
{
enum Decoder
{
    kNoDecoder,
    kPVRTC2,
    kPVRTC4,
    kEtcRgb,
    kEacR,
    kEacRg,
    kEtc2RgbA1,
    kEtc2Rgba,
    kAstc,
};

// RGB and RGBA variants of PVRTC share a decoder, as do ETC and ETC2 RGB. The ASTC test needs its
// format values to stay contiguous, from the RGB 4x4 to the RGBA 12x12 entry.
Decoder DecoderOf(int32_t format)
{
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2: return kPVRTC2;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return kPVRTC4;
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB: return kEtcRgb;
    case kTexFormatEAC_R: return kEacR;
    case kTexFormatEAC_RG: return kEacRg;
    case kTexFormatETC2_RGBA1: return kEtc2RgbA1;
    case kTexFormatETC2_RGBA8: return kEtc2Rgba;
    default: return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12 ? kAstc : kNoDecoder;
    }
}

// The pixel format a decoder writes for the requested destination format; 0 when it writes nothing.
int32_t OutputFormat(Decoder decoder, int32_t destinationFormat)
{
    // The default also covers kNoDecoder and would answer RGBA32 for it, so callers must rule that
    // value out first, as both do.
    switch (decoder)
    {
    case kEtcRgb:
        return destinationFormat == kTexFormatRGBA32 || destinationFormat == kTexFormatRGB565 ? destinationFormat : 0;
    case kEtc2RgbA1:
    case kEtc2Rgba:
        return destinationFormat == kTexFormatRGBA32 || destinationFormat == kTexFormatRGBA4444 ? destinationFormat : 0;
    default:
        return kTexFormatRGBA32;
    }
}

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Block edges in the order of the ASTC formats, which run through these six sizes once for RGB and
// once for RGBA.
constexpr int kAstcEdges[6] = {4, 5, 6, 8, 10, 12};
}

int32_t GetDecompressedFormat(int32_t sourceFormat, int32_t destinationFormat)
{
    using namespace TextureDecompressionDetail;
    const Decoder decoder = DecoderOf(sourceFormat);
    return decoder == kNoDecoder ? 0 : OutputFormat(decoder, destinationFormat);
}

bool DecompressTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
    const void* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight, void* destination)
{
    using namespace TextureDecompressionDetail;
    const Decoder decoder = DecoderOf(sourceFormat);
    if (decoder == kNoDecoder)
        return false;
    if (width < 0 || height < 0 || destinationWidth < 0 || destinationHeight < 0)
    {
        ErrorString(Format("Cannot decompress texture data of format %d with negative sizes (%d x %d into %d x %d)",
            sourceFormat, width, height, destinationWidth, destinationHeight));
        return false;
    }
    // An empty image succeeds before the pointers are looked at, so null buffers are accepted
    // here.
    if (width == 0 || height == 0)
        return true;
    const size_t needed = CalculateImageSize(width, height, sourceFormat);
    if (source == nullptr || sourceSize < needed)
    {
        ErrorString(Format("Compressed texture data of format %d is too short for %d x %d pixels (%zu of %zu bytes)",
            sourceFormat, width, height, source ? sourceSize : 0, needed));
        return false;
    }
    // Only the pixel dimensions can be checked. The caller must supply enough bytes for
    // destinationWidth x destinationHeight pixels of the format that GetDecompressedFormat
    // returns.
    if (destination == nullptr || destinationWidth < width || destinationHeight < height)
    {
        ErrorString(Format("Cannot decompress %d x %d pixels of format %d into a destination of %d x %d pixels", width,
            height, sourceFormat, destinationWidth, destinationHeight));
        return false;
    }
    const int32_t output = OutputFormat(decoder, destinationFormat);
    // True here leaves the destination untouched, for example when ETC RGB data is requested as
    // RGBA4444. Callers that need pixels should check GetDecompressedFormat for 0 beforehand.
    if (output == 0)
        return true;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    switch (decoder)
    {
    case kPVRTC2:
    case kPVRTC4:
        // This decoder works only on power-of-two edges, so a 48x64 image that passed all earlier
        // checks still fails here, with nothing written.
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        {
            PrintfConsole("PVRTC texture size must be a power of two (%dx%d)\n", width, height);
            return false;
        }
        DecompressPVRTC(s, width, height, decoder == kPVRTC2, d, destinationWidth);
        break;
    case kEtcRgb: DecompressEtcRgb(s, width, height, d, destinationWidth, destinationHeight, output); break;
    case kEacR: DecompressEacR(s, width, height, d, destinationWidth, destinationHeight); break;
    case kEacRg: DecompressEacRg(s, width, height, d, destinationWidth, destinationHeight); break;
    case kEtc2RgbA1: DecompressEtc2RgbA1(s, width, height, d, destinationWidth, destinationHeight, output); break;
    case kEtc2Rgba: DecompressEtc2Rgba(s, width, height, d, destinationWidth, destinationHeight, output); break;
    case kAstc:
        // The remainder folds the RGBA formats onto the RGB ones: an offset of 9 from the first
        // ASTC format gives index 3, an edge of 8.
        DecompressAstcImage(s, width, height, kAstcEdges[(sourceFormat - kTexFormatASTC_RGB_4x4) % 6], d,
            destinationWidth, destinationHeight);
        break;
    case kNoDecoder: return false;
    }
    return true;
}

// Since mipLevel has no effect, width, height and source must already describe the level to
// decode, not the top level.
bool DecompressTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, int mipLevel,
    const void* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight, void* destination)
{
    return DecompressTextureData(sourceFormat, destinationFormat, width, height, source, sourceSize, destinationWidth,
        destinationHeight, destination);
}

// The ranges are raw format values and do not overlap, so the order of the tests does not matter;
// they must be kept in step with the format enumeration. A value outside them leaves family null
// and is printed as a number.
void PrintDecompressionWarning(int32_t format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34 || format == 64)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if (format == 45 || format == 46 || format == 47 || format == 65)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 24 || format == 25)
        family = "BC6H/BC7";
    else if (format == 26 || format == 27)
        family = "BC4/BC5";
    else if (format == 28 || format == 29)
        family = "Crunch";
    if (family)
        PrintfConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintfConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
