/*
 * Copies, converts, scales, clears and flips pixels between image views, row by row.
 * BlitImageRemap is the centre: equal formats without scaling are copied, a pair with a float or
 * half side goes to FloatBlit, scaled integer formats go to ScaleInteger, and the rest pass
 * through a row converter. Both scaling paths meet in ScaleRows, which steps through the source in
 * 16.16 fixed point and converts to and from a working format on the way. The placed and flipped
 * blits build other views over the same pixels and hand them on, so they hold no copying code of
 * their own.
 */
#include "Runtime/Graphics/ImageOperations.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/ImageRowFunctions.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
bool IsFloatOrHalf(int32_t format)
{
    return IsFloatTextureFormat(format) || IsHalfFloatTextureFormat(format);
}

void ReportUnsupportedRemap(int32_t source, int32_t destination)
{
    ErrorString(Format("Remapping between formats %d -> %d is not supported", source, destination));
}

// 16.16 stepping along one axis. Widths are 32-bit, so the products are taken in 64 bits.
void Stepping(int mode, int32_t sourceSize, int32_t destinationSize, uint64_t& start, uint64_t& step)
{
    // Both sizes must be positive, since the destination size divides below; valid views guarantee
    // that.
    const uint64_t s = static_cast<uint64_t>(sourceSize), d = static_cast<uint64_t>(destinationSize);
    if (mode == kBlitPoint)
    {
        // Samples the middle of each source span. From 4 pixels to 2 the step is 131,072 and the
        // start 65,536, which picks pixels 1 and 3.
        step = s * 65536 / d;
        start = step / 2;
    }
    else if (d < s)
    {
        // From 4 pixels to 2 the step is 131,072 and the start 32,768, giving positions 0.5 and
        // 2.5: each result blends two neighbours equally.
        step = s * 65536 / d;
        start = step / 2 - 32768; // pixel centres; the step exceeds 65,536 here
    }
    else
    {
        // The first and last pixels of both sides coincide. From 2 pixels to 3 the step is 65,536
        // / 2 = 32,768, giving positions 0, 0.5 and 1. A destination of one pixel divides by 1
        // instead of 0.
        step = (s * 65536 - 65536) / (d > 1 ? d - 1 : 1); // corners aligned
        start = 0;
    }
}

// Both views must have the same format and hold at least width x height pixels. Copying by row
// respects differing or negative row bytes and leaves the bytes behind each row untouched.
void CopyRows(const ImageRef& s, ImageRef& d, int32_t width, int32_t height)
{
    const size_t bytes = static_cast<size_t>(width) * GetBytesPerPixel(s.GetFormat());
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(d.GetRowPtr(y), s.GetRowPtr(y), bytes);
}

// The two most recent source rows converted to the working format, tagged with their row index.
class SourceRowCache
{
public:
    // Keeps a reference to the view and a plain pointer to the converter, so both must outlive the
    // cache. Without a converter no buffer is allocated.
    SourceRowCache(const ImageRef& source, RowConverter* converter, size_t rowBytes)
        : m_Source(source), m_Converter(converter), m_Buffer(kMemNewDelete)
    {
        if (converter)
            m_Buffer.resize_initialized(rowBytes * 2, 0);
        m_RowBytes = rowBytes;
    }

    // Row y, keeping the row held in keepSlot (or -1) cached.
    const uint8_t* Get(int32_t y, int& slot, int keepSlot)
    {
        // The source already has the working format, so its own row is returned and slot keeps the
        // caller's value.
        if (!m_Converter)
            return m_Source.GetRowPtr(y);
        for (int i = 0; i < 2; ++i)
            if (m_Tags[i] == y)
                return Row(slot = i);
        // The slot that the caller still reads from is spared. With no such slot the lower row
        // index goes, since rows are asked for in rising order and the lower one is done with.
        // Holding rows 3 and 4, a request for row 5 overwrites 3.
        slot = keepSlot == 0 ? 1 : keepSlot == 1 ? 0 : (m_Tags[0] <= m_Tags[1] ? 0 : 1);
        m_Converter->Convert(m_Source.GetRowPtr(y), Row(slot), m_Source.GetWidth());
        m_Tags[slot] = y;
        return Row(slot);
    }

private:
    uint8_t* Row(int slot) { return m_Buffer.data() + slot * m_RowBytes; }

    const ImageRef& m_Source;
    RowConverter* m_Converter;
    dynamic_array<uint8_t> m_Buffer;
    size_t m_RowBytes;
    // -1 marks an empty slot; it matches no request because row indices start at 0.
    int32_t m_Tags[2] = {-1, -1};
};

// Runs a scaler over every destination row. fromWorking converts each scaled row into the
// destination when the working format differs from it.
void ScaleRows(const ImageRef& s, ImageRef& d, int mode, PixelRowFunction scaler, RowConverter* toWorking,
    RowConverter* fromWorking, int workingBytes)
{
    // Room for the wider of the two rows plus one pixel. Going from 100 pixels to 40 at 4 bytes
    // each gives 101 x 4 = 404 bytes.
    const size_t rowBytes = (static_cast<size_t>(std::max(s.GetWidth(), d.GetWidth())) + 1) * workingBytes;
    SourceRowCache rows(s, toWorking, rowBytes);
    dynamic_array<uint8_t> scaled(kMemNewDelete);
    // Needed only when the destination has another format; otherwise the scaler writes straight
    // into the destination row.
    if (fromWorking)
        scaled.resize_initialized(rowBytes, 0);

    PixelRowArgs args;
    args.count = d.GetWidth();
    args.sourceWidth = s.GetWidth();
    // The horizontal stepping is the same for every row, so it is set once; the vertical position
    // advances in the loop.
    Stepping(mode, s.GetWidth(), d.GetWidth(), args.start, args.step);
    uint64_t position, step;
    Stepping(mode, s.GetHeight(), d.GetHeight(), position, step);
    const int32_t lastRow = s.GetHeight() - 1;
    for (int32_t r = 0; r < d.GetHeight(); ++r, position += step)
    {
        // The integer part of the position is the source row; the limit keeps it inside the
        // source.
        const int32_t y = static_cast<int32_t>(std::min<uint64_t>(position >> 16, static_cast<uint64_t>(lastRow)));
        int slot = -1, nextSlot = -1;
        args.source = rows.Get(y, slot, -1);
        if (mode == kBlitBilinear)
        {
            // Passing slot as the one to keep stops the second row from overwriting the first. On
            // the last row there is no next one, so both pointers name the same row and the blend
            // yields that row.
            args.sourceNext = y < lastRow ? rows.Get(y + 1, nextSlot, slot) : args.source;
            args.fraction = static_cast<uint32_t>(position & 0xFFFF);
        }
        else
        {
            args.sourceNext = args.source;
            args.fraction = 0;
        }
        args.destination = fromWorking ? scaled.data() : d.GetRowPtr(r);
        scaler(args);
        if (fromWorking)
            fromWorking->Convert(scaled.data(), d.GetRowPtr(r), d.GetWidth());
    }
}

void BilinearFloatBlit(const ImageRef& s, ImageRef& d)
{
    ScaleRows(s, d, kBlitBilinear, GetFloatBilinearScaler(s.GetFormat()), nullptr, nullptr,
        GetBytesPerPixel(s.GetFormat()));
}

// Searched from the front, and the first entry equal to either side wins. For RGB24 to BGRA32 that
// is BGRA32, so only the source rows need converting.
constexpr int32_t kBilinearWorkingOrder[] = {kTexFormatARGB32, kTexFormatCPUColor32, kTexFormatBGRA32, kTexFormatRGBA32,
    kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8,
    kTexFormatCPULuminance8};

// Chooses one format to scale in, so that the scaler meets a single format and conversion happens
// only on the sides that differ from it.
void ScaleInteger(const ImageRef& s, ImageRef& d, int mode)
{
    const int32_t sf = s.GetFormat(), df = d.GetFormat();
    int32_t working = kTexFormatARGB32;
    if (sf == df)
        working = sf;
    else if (mode == kBlitPoint)
        working = d.GetWidth() < s.GetWidth() ? sf : df;
    else
    {
        // When neither side is in the list, working stays ARGB32.
        for (int32_t candidate : kBilinearWorkingOrder)
            if (candidate == sf || candidate == df)
            {
                working = candidate;
                break;
            }
    }
    PixelRowFunction scaler = GetPixelRowFunction(working, working, mode);
    // Not every format has a scaler of its own; those without one are scaled in ARGB32.
    if (!scaler)
    {
        working = kTexFormatARGB32;
        scaler = GetPixelRowFunction(working, working, mode);
    }
    RowConverter toWorking, fromWorking;
    // Has to follow the fallback above, which may have changed the working format.
    const bool convertSource = working != sf, convertDestination = working != df;
    // Both converters are made before any row is written, so an unsupported pair leaves the
    // destination as it was.
    if ((convertSource && !MakeRowConverter(sf, working, toWorking)) ||
        (convertDestination && !MakeRowConverter(working, df, fromWorking)))
    {
        ReportUnsupportedRemap(sf, df);
        return;
    }
    ScaleRows(s, d, mode, scaler, convertSource ? &toWorking : nullptr, convertDestination ? &fromWorking : nullptr,
        GetBytesPerPixel(working));
}

// Converts each row into an ARGB32 row buffer and from there into the destination. A null
// function or converter means that side already is ARGB32.
void ConvertRowsThroughARGB32(const ImageRef& s, ImageRef& d, int32_t width, int32_t height, PixelRowFunction toARGB32,
    RowConverter* integerToARGB32, PixelRowFunction fromARGB32, RowConverter* ARGB32ToInteger)
{
    // One row, reused for each line and one pixel longer than the width. Going through it lets a
    // float side and an integer side meet without a direct converter for every pair.
    dynamic_array<uint8_t> temp((static_cast<size_t>(width) + 1) * 4, 0, kMemNewDelete);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    PixelRowArgs args;
    args.count = width;
    for (int32_t y = 0; y < height; ++y)
    {
        if (toARGB32)
        {
            args.source = s.GetRowPtr(y);
            args.destination = temp.data();
            toARGB32(args);
        }
        else if (integerToARGB32)
            integerToARGB32->Convert(s.GetRowPtr(y), temp.data(), width);
        else
            std::memcpy(temp.data(), s.GetRowPtr(y), rowBytes);

        if (fromARGB32)
        {
            args.source = temp.data();
            args.destination = d.GetRowPtr(y);
            fromARGB32(args);
        }
        else if (ARGB32ToInteger)
            ARGB32ToInteger->Convert(temp.data(), d.GetRowPtr(y), width);
        else
            std::memcpy(d.GetRowPtr(y), temp.data(), rowBytes);
    }
}

// Handles pairs with at least one float or half side. Scaling is bilinear here for kBlitPoint as
// well, since the mode is not passed in, and it is done in the float format whichever side that
// is.
void FloatBlit(const ImageRef& s, ImageRef& d, bool scaling, int32_t width, int32_t height)
{
    const int32_t sf = s.GetFormat(), df = d.GetFormat();
    const bool sourceFloat = IsFloatOrHalf(sf), destinationFloat = IsFloatOrHalf(df);
    if (sourceFloat && destinationFloat)
    {
        if (scaling)
        {
            if (sf != df)
            {
                ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
                return;
            }
            BilinearFloatBlit(s, d);
            return;
        }
        // The formats differ at this point, because BlitImageRemap has already copied equal ones.
        PixelRowFunction convert = GetFloatRowConverter(sf, df);
        PixelRowArgs args;
        args.count = width;
        for (int32_t y = 0; y < height; ++y)
        {
            args.source = s.GetRowPtr(y);
            args.destination = d.GetRowPtr(y);
            convert(args);
        }
        return;
    }
    // One side is an integer format: it must convert to or from ARGB32.
    const int32_t integerFormat = sourceFloat ? df : sf;
    RowConverter integerConverter;
    const bool integerIsARGB32 = integerFormat == kTexFormatARGB32;
    // The converter's direction depends on the float side: from ARGB32 into the destination when
    // the source is float, from the source into ARGB32 when it is not.
    if (!integerIsARGB32 &&
        !(sourceFloat ? MakeRowConverter(kTexFormatARGB32, df, integerConverter)
                      : MakeRowConverter(sf, kTexFormatARGB32, integerConverter)))
    {
        ReportUnsupportedRemap(sf, df);
        return;
    }
    RowConverter* converter = integerIsARGB32 ? nullptr : &integerConverter;
    if (sourceFloat)
    {
        if (scaling)
        {
            // Scales first, into a temporary of the destination's size but the source's format,
            // and converts afterwards.
            Image temp(d.GetWidth(), d.GetHeight(), sf);
            if (!temp.IsValid())
                return;
            BilinearFloatBlit(s, temp);
            // Calls back into BlitImageRemap, but with equal sizes and kBlitCopy, so it cannot
            // reach a scaling branch again.
            BlitImageRemap(temp, d, kBlitCopy);
            return;
        }
        ConvertRowsThroughARGB32(s, d, width, height, GetFloatToARGB32RowConverter(sf), nullptr, nullptr, converter);
        return;
    }
    if (scaling)
    {
        // The opposite order: the integer source is converted at its own size first, so that the
        // filter works on float pixels.
        Image temp(s.GetWidth(), s.GetHeight(), df);
        if (!temp.IsValid())
            return;
        BlitImageRemap(s, temp, kBlitCopy);
        BilinearFloatBlit(temp, d);
        return;
    }
    ConvertRowsThroughARGB32(s, d, width, height, nullptr, converter, GetARGB32ToFloatRowConverter(df), nullptr);
}
}

void BlitImageRemap(const ImageRef& source, ImageRef& destination, int mode)
{
    EnsureLuminanceTable();
    if (!source.IsValid() || !destination.IsValid())
        return;
    // Point or bilinear mode with equal sizes becomes a plain copy or conversion. Every other mode
    // value, kBlitHighQuality included, also copies or converts just the common top-left region.
    const bool scaling = (mode == kBlitPoint || mode == kBlitBilinear) &&
        (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight());
    const int32_t width = std::min(source.GetWidth(), destination.GetWidth());
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    const int32_t sf = source.GetFormat(), df = destination.GetFormat();
    if (!scaling && sf == df)
    {
        CopyRows(source, destination, width, height);
        return;
    }
    if (IsFloatOrHalf(sf) || IsFloatOrHalf(df))
    {
        FloatBlit(source, destination, scaling, width, height);
        return;
    }
    if (scaling)
    {
        ScaleInteger(source, destination, mode);
        return;
    }
    RowConverter converter;
    if (!MakeRowConverter(sf, df, converter))
    {
        ReportUnsupportedRemap(sf, df);
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        converter.Convert(source.GetRowPtr(y), destination.GetRowPtr(y), width);
}

namespace
{
// The intersection of the source placed at (x, y) with the destination, as two views; false when
// they do not overlap.
bool OverlapViews(const ImageRef& source, const ImageRef& destination, int x, int y, ImageRef& s, ImageRef& d)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    // Worked in 64 bits so that a large offset plus the size cannot overflow.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + source.GetWidth(), destination.GetWidth());
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + source.GetHeight(), destination.GetHeight());
    const int64_t width = std::max<int64_t>(right - left, 0), height = std::max<int64_t>(bottom - top, 0);
    if (width == 0 || height == 0)
        return false;
    // A negative offset becomes a start inside the source. A source 10 wide at x = -3 on a
    // destination 5 wide gives left 0, right min(7, 5) = 5, width 5 and source column 3.
    const int64_t sourceX = left - x, sourceY = top - y;
    // The row bytes are signed, so the same sum also serves bottom-up views.
    uint8_t* sourceData = source.GetImageData() + sourceY * source.GetRowBytes() +
        sourceX * GetBytesPerPixel(source.GetFormat());
    uint8_t* destinationData = destination.GetImageData() + top * destination.GetRowBytes() +
        left * GetBytesPerPixel(destination.GetFormat());
    s = ImageRef(static_cast<int32_t>(width), static_cast<int32_t>(height), source.GetRowBytes(), source.GetFormat(), sourceData);
    d = ImageRef(static_cast<int32_t>(width), static_cast<int32_t>(height), destination.GetRowBytes(), destination.GetFormat(),
        destinationData);
    return true;
}

// The same pixels read from the last row upwards.
ImageRef FlippedView(const ImageRef& image)
{
    // Checked first because the address of the last row needs pixels and a height of at least 1.
    if (!image.IsValid())
        return ImageRef();
    return ImageRef(image.GetWidth(), image.GetHeight(), -image.GetRowBytes(), image.GetFormat(),
        image.GetRowPtr(image.GetHeight() - 1));
}
}

void BlitImageAt(const ImageRef& source, ImageRef& destination, int x, int y)
{
    ImageRef s, d;
    if (OverlapViews(source, destination, x, y, s, d))
        BlitImageRemap(s, d, kBlitCopy);
}

void BlitImageFlippedY(const ImageRef& source, ImageRef& destination, int mode)
{
    BlitImageRemap(FlippedView(source), destination, mode);
}

// The flip comes before placing, so y positions the flipped picture. Where that runs past the
// destination's last row, the rows cut off are the first rows of the source as stored.
void BlitImageAtFlippedY(const ImageRef& source, ImageRef& destination, int x, int y)
{
    BlitImageAt(FlippedView(source), destination, x, y);
}

namespace
{
// The colour byte shifted so that its top bit meets the top bit of the channel's mask, masked.
uint32_t Place(uint32_t byte, const TextureChannelDesc& channel)
{
    // Covers channels the format lacks; __builtin_clz is undefined for zero.
    if (channel.bits == 0 || channel.mask == 0)
        return 0;
    // For a mask of 0xF800 the top bit is 15, so 0xFF moves up by 8 and is masked to 0xF800. For
    // 0x001F the top bit is 4, so 0xFF moves down by 3 to 0x1F.
    const int top = 31 - __builtin_clz(channel.mask);
    const uint32_t placed = top >= 7 ? byte << (top - 7) : byte >> (7 - top);
    return placed & channel.mask;
}

// Replaces only the bits in mask and keeps the others, which lets colour be cleared without alpha
// and the reverse. kBytes may be at most 4, the size of the pixel variable.
template <int kBytes>
void FillRow(uint8_t* row, int32_t width, uint32_t value, uint32_t mask)
{
    for (int32_t i = 0; i < width; ++i, row += kBytes)
    {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row, kBytes); // little-endian: 3-byte pixels are 24-bit values
        pixel = (pixel & ~mask) | (value & mask);
        std::memcpy(row, &pixel, kBytes);
    }
}
}

// Packs the colour into one pixel value using the format's channel masks and writes it through a
// mask of the selected channels. The float test comes first, so a float view reports its error
// even when it has no pixels.
void ClearImage(ImageRef& image, const ColorRGBA32& color, int flags)
{
    if (IsFloatOrHalf(image.GetFormat()))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    EnsureLuminanceTable();
    if (!image.IsValid())
        return;
    const TextureFormatDesc& desc = GetTextureFormatDesc(image.GetFormat());
    const uint32_t value =
        Place(color.r, desc.red) | Place(color.g, desc.green) | Place(color.b, desc.blue) | Place(color.a, desc.alpha);
    const uint32_t colorMask = desc.red.mask | desc.green.mask | desc.blue.mask;
    const uint32_t mask = ((flags & kClearImageColor) ? colorMask : 0) | ((flags & kClearImageAlpha) ? desc.alpha.mask : 0);
    // Nothing is selected, or the format lacks the selected channels.
    if (mask == 0)
        return;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        switch (desc.bytesPerPixel)
        {
        case 1: FillRow<1>(row, image.GetWidth(), value, mask); break;
        case 2: FillRow<2>(row, image.GetWidth(), value, mask); break;
        case 3: FillRow<3>(row, image.GetWidth(), value, mask); break;
        case 4: FillRow<4>(row, image.GetWidth(), value, mask); break;
        // Pixel sizes other than 1 to 4 bytes are left unchanged.
        default: return;
        }
    }
}

void FlipImageYRows(ImageRef& image)
{
    if (!image.IsValid())
        return;
    // Whole rows of pixels are exchanged, so every format comes out in reversed row order.
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * GetBytesPerPixel(image.GetFormat());
    // The two indices meet in the middle, so with 3 rows only 0 and 2 change places and row 1
    // stays. Bytes behind the pixels of a row are not moved.
    for (int32_t i = 0, j = image.GetHeight() - 1; i < j; ++i, --j)
        std::swap_ranges(image.GetRowPtr(i), image.GetRowPtr(i) + bytes, image.GetRowPtr(j));
}
