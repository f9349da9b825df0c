// Pixel codecs and pixel-rectangle access: conversion between colours (four floats or four bytes)
// and the stored layouts of the uncompressed texture formats, single-pixel, bilinear and
// rectangle reads and rectangle writes of raw texture data, and the partial decoding of the
// block formats that allow it (only the block rows under a rectangle are decoded). Misuse is
// reported as errors in fixed words and leaves data and output untouched. The texture classes
// pass their CPU data, size and format; nothing here knows a texture object. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"

class ImageRef;

// ---- per-pixel codecs ----
/// False (with the unsupported-format error) and out untouched for formats without a layout.
bool UnpackPixel32(const uint8_t* pixel, int format, ColorRGBA32& out);
bool UnpackPixelFloat(const uint8_t* pixel, int format, ColorRGBAf& out);
/// Stores the colour in the format's layout; false with an error for block formats.
bool PackPixelFloat(uint8_t* pixel, const ColorRGBAf& color, int format);
bool PackPixel32(uint8_t* pixel, const ColorRGBA32& color, int format);

/// The shared-exponent encoding (9-bit mantissas in bits 0-8, 9-17, 18-26, 5-bit exponent with
/// bias 15 in bits 27-31); alpha is not stored. Values not above 0 (NaN too) become 0.
uint32_t FloatToRGB9E5(float r, float g, float b);
ColorRGBAf RGB9E5ToFloat(uint32_t packed);

/// Whether only the blocks under a rectangle can be decoded: ETC, ETC2 and ASTC.
bool IsPartiallyDecodableFormat(int format);

// ---- raw data: rows of GetRowBytesFromWidthAndFormat bytes, row 0 first ----
/// The pixel of an uncompressed view (no bounds check).
ColorRGBAf GetImagePixel(const ImageRef& view, int x, int y);
/// The pixel at (x, y) after clamping or wrapping each axis; white for unreadable formats.
ColorRGBAf GetPixelWrapped(const uint8_t* data, int width, int height, int format, bool clampU, bool clampV, int x, int y);
/// The bilinear blend of the four pixels around (width * u, height * v) without a half-pixel
/// offset; white for unreadable formats.
ColorRGBAf GetPixelBilinear(const uint8_t* data, int width, int height, int format, bool clampU, bool clampV, float u, float v);
/// Reads a rectangle row after row (blockWidth colours per row); false with an error for an
/// empty or out-of-bounds rectangle and for formats these readers do not take.
bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
    ColorRGBAf* colors);
bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
    ColorRGBA32* colors);
/// Writes a rectangle from colorCount colours (at least blockWidth * blockHeight).
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight, int colorCount,
    const ColorRGBAf* colors);

/// The block rows of compressed data under a rectangle, decoded to RGBA32: pixels start at the
/// rectangle rounded down to whole blocks; the caller frees them with FreeDecodedBlocks.
struct DecodedBlockArea
{
    uint8_t* pixels = nullptr;
    int blockEdge = 1;   // the rounding of the area's origin (the image width for whole-image formats)
    int rowLength = 0;   // pixels per decoded row
    int originX = 0;
    int originY = 0;
};
/// False when the format has no decoder or the data is refused (nothing allocated then).
bool DecompressBlockRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int rectangleWidth,
    int rectangleHeight, DecodedBlockArea& area);
void FreeDecodedBlocks(DecodedBlockArea& area);
