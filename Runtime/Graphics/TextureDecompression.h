// Software decoding of compressed texture data (PVRTC, ETC, ETC2, EAC and ASTC) into 8-bit RGBA
// or, for some ETC paths, packed 16-bit pixels, for devices that cannot sample a format and for
// pixel reads of compressed textures. Every decoder is re-entrant; the ASTC codec's contexts are
// created once under a lock and shared. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes width x height pixels of source (sourceSize bytes) into rows of destinationWidth
// pixels. True when the source format has a decoder, also when the destination format does not
// suit it and nothing is written; false for formats without a decoder and for refused input
// (a source shorter than its image size, a destination smaller than the source, negative sizes).
bool DecompressTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height,
    const void* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight, void* destination);
// The same with a mip level, which is ignored.
bool DecompressTextureData(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, int mipLevel,
    const void* source, size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight, void* destination);

// The pixel format DecompressTextureData writes for the pair: kTexFormatRGBA32, or
// kTexFormatRGB565 / kTexFormatRGBA4444 for the ETC paths that offer them; 0 when the source has
// no decoder or nothing would be written.
int32_t GetDecompressedFormat(int32_t sourceFormat, int32_t destinationFormat);

// Prints the console line announcing that textures of the format are decoded before upload.
void PrintDecompressionWarning(int32_t format);

// The decoders behind DecompressTextureData. They trust their arguments: the source holds the
// image's blocks and the destination at least destinationWidth x destinationHeight pixels, which
// are no smaller than width x height. destinationFormat selects the ETC outputs (4 RGBA32, 7
// RGB565, 13 RGBA4444); the others always write RGBA32.
void DecompressEtcRgb(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight, int32_t destinationFormat);
void DecompressEtc2RgbA1(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight, int32_t destinationFormat);
void DecompressEtc2Rgba(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight, int32_t destinationFormat);
void DecompressEacR(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight);
void DecompressEacRg(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight);
// width and height are powers of two.
void DecompressPVRTC(const uint8_t* source, int32_t width, int32_t height, bool twoBitsPerPixel, uint8_t* destination,
    int32_t destinationWidth);
// edge: 4, 5, 6, 8, 10 or 12.
void DecompressAstcImage(const uint8_t* source, int32_t width, int32_t height, int edge, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight);

// Test and benchmark hook: with false the PVRTC decoder unpacks the block neighbourhood of every
// pixel again instead of only when it changes.
void SetPVRTCNeighbourhoodCaching(bool enabled);
