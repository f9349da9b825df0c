// The per-row kernels of the pixel operations: converters between formats, point and bilinear
// scalers, and the RowConverter that chains two converters through kTexFormatARGB32. Every kernel
// is chosen once per operation from constant tables, so no per-pixel dispatch happens. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

// What one row call reads and writes. Converters use source, destination and count; scalers also
// the 16.16 horizontal start and step and, when bilinear, the second row and vertical fraction.
struct PixelRowArgs
{
    const uint8_t* source = nullptr;
    const uint8_t* sourceNext = nullptr; // the row below (bilinear); may equal source
    uint8_t* destination = nullptr;
    int32_t count = 0;                   // destination pixels
    int32_t sourceWidth = 0;             // the right neighbour is clamped to sourceWidth - 1
    uint64_t start = 0;
    uint64_t step = 0;
    uint32_t fraction = 0;               // vertical weight of sourceNext, 0..0xFFFF
};

typedef void (*PixelRowFunction)(const PixelRowArgs& args);

enum PixelRowKind
{
    kPixelRowConvert = 0,
    kPixelRowPointScale = 1,
    kPixelRowBilinearScale = 2,
};

// kPixelRowConvert: the direct converter of the integer matrix; kPixelRowPointScale: the point
// scaler for the source's pixel size; kPixelRowBilinearScale: the bilinear scaler of the source
// format. Null when there is none.
PixelRowFunction GetPixelRowFunction(int32_t sourceFormat, int32_t destinationFormat, int kind);
// Float and half formats: the direct converter between two of them, to ARGB32 and from ARGB32.
PixelRowFunction GetFloatRowConverter(int32_t sourceFormat, int32_t destinationFormat);
PixelRowFunction GetFloatToARGB32RowConverter(int32_t sourceFormat);
PixelRowFunction GetARGB32ToFloatRowConverter(int32_t destinationFormat);
// The bilinear scaler of a float or half format (null for other formats).
PixelRowFunction GetFloatBilinearScaler(int32_t format);

// Converts rows between two formats, directly or through kTexFormatARGB32 with a row buffer of
// its own. Used by one thread at a time.
class RowConverter
{
public:
    RowConverter();
    RowConverter(const RowConverter&) = delete;
    RowConverter& operator=(const RowConverter&) = delete;

    bool IsValid() const { return m_First != nullptr && (m_OneStep || m_Second != nullptr); }
    void Convert(const uint8_t* source, uint8_t* destination, int32_t count);

private:
    friend bool MakeRowConverter(int32_t sourceFormat, int32_t destinationFormat, RowConverter& converter);

    bool m_OneStep;
    PixelRowFunction m_First;
    PixelRowFunction m_Second;
    dynamic_array<uint8_t> m_Temp;
    int32_t m_TempCapacity; // pixels, not counting the spare one
    int32_t m_TempPixelSize;
};

// Sets the converter up for the pair (directly, else in two steps through kTexFormatARGB32) and
// answers whether it can convert. Integer formats only.
bool MakeRowConverter(int32_t sourceFormat, int32_t destinationFormat, RowConverter& converter);

// Builds the luminance table once; safe from any thread.
void EnsureLuminanceTable();
// Entry i: (int)(i × 0.299), (int)(i × 0.587), (int)(i × 0.114), 0.
const uint8_t (&GetLuminanceTable())[256][4];
