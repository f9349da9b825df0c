/*
 * Resamples one image into another of the same format, choosing the filter separately for each
 * axis. ImageRef::ResizeImage checks the pair, looks up the channel layout, and sends byte images
 * to the image-resize library and float images to ResizeFloat. The float route decodes into a
 * buffer, filters along rows and then along columns, using weights that a FloatAxis per direction
 * works out beforehand. The only state shared between calls is the atomic pointer at the end,
 * which lets callers swap the whole routine; ResizeImage itself does not consult it.
 */
#include "Runtime/Camera/ImageResize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

// The image-resize library's temporaries come from the engine's scratch label.
#define STBIR_MALLOC(size, context) AllocateMemory((size), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
// The label must match the one STBIR_MALLOC allocates under. That macro returns null when memory
// runs out, which the library reports as a result of 0 instead of stopping the program.
#define STBIR_FREE(pointer, context) FreeMemory((pointer), kMemTempAlloc)
// The library's own checks are switched off, so bad arguments have to be caught before
// stbir_resize is called.
#define STBIR_ASSERT(condition) ((void)0)
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace ImageResizeDetail
{
// How a pixel is interleaved. The filters treat the channels alike, so colour order does not
// matter; only the position of alpha does, because alpha is left out of the sRGB conversion.
struct Layout
{
    int channels;
    int alphaChannel; // -1: none
    bool isFloat;
};

// Returns false for a format that is not listed and leaves layout unset, so callers must test the
// result before reading it.
bool LayoutOf(int32_t format, Layout& layout)
{
    switch (format)
    {
    // The single channel is alpha, so the sRGB setting does not alter these images.
    case kTexFormatAlpha8: layout = {1, 0, false}; return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24: layout = {3, -1, false}; return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32: layout = {4, 3, false}; return true;
    case kTexFormatARGB32: layout = {4, 0, false}; return true;
    case kTexFormatARGBFloat: layout = {4, 0, true}; return true;
    case kTexFormatRGBAFloat: layout = {4, 3, true}; return true;
    case kTexFormatRGBFloat: layout = {3, -1, true}; return true;
    default: return false;
    }
}

// Mitchell-Netravali (B = C = 1/3) with the float resampler's shift of 2/27 and scale of 27/35.
float ShiftedMitchell(float x)
{
    // The kernel is even, so only the distance counts. It gives 22/35 at 0 and -1/70 at 1; the
    // negative part sharpens, and can push results below the source's smallest value or above its
    // largest.
    x = std::fabs(x);
    float value;
    if (x < 1.0f)
        value = (16.0f + x * x * (21.0f * x - 36.0f)) / 18.0f;
    else if (x < 2.0f)
        value = (32.0f + x * (-60.0f + x * (36.0f - 7.0f * x))) / 18.0f;
    else
        return 0.0f;
    return (value - 2.0f / 27.0f) * (27.0f / 35.0f);
}

float CubicBSpline(float x)
{
    // Gives 4/6 at 0, 1/6 at 1 and 0 at 2. The weights are never negative, so the result cannot
    // overshoot, but the centre weight below 1 means that even an unchanged size is slightly
    // blurred.
    x = std::fabs(x);
    if (x < 1.0f)
        return (4.0f + x * x * (3.0f * x - 6.0f)) / 6.0f;
    if (x < 2.0f)
        return (8.0f + x * (-12.0f + x * (6.0f - x))) / 6.0f;
    return 0.0f;
}

float SRGBToLinear(float v)
{
    // Values at or below the threshold, negatives included, take the straight segment, so pow
    // never gets a negative base. For example, 0.5 decodes to about 0.214.
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float LinearToSRGB(float v)
{
    // The straight segment also carries the negative values that the shrinking kernel can produce.
    // Nothing is clamped, so float values above 1 survive the round trip.
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The taps of one output sample: the first source index and normalised weights.
struct Taps
{
    // May be negative, or run past the end together with count; Sample clamps each index when it
    // reads.
    int32_t first;
    int32_t count;
    int32_t offset; // into the weight array
};

// The weights for one axis, worked out once and reused for every row or column and every channel.
// Build must run before Sample.
class FloatAxis
{
public:
    FloatAxis() : m_Taps(kMemTempAlloc), m_Weights(kMemTempAlloc) {}

    // Sample centres in source space; shrinking widens the kernel by the ratio.
    bool Build(int32_t sourceSize, int32_t destinationSize)
    {
        // Equal sizes count as not shrinking, the same rule as GetResizeFilter; the two must
        // change together or float and byte images would be filtered differently.
        const bool shrinking = destinationSize < sourceSize;
        const float scale = static_cast<float>(destinationSize) / static_cast<float>(sourceSize);
        // Both kernels end at distance 2. When shrinking, that reach is stretched into source
        // pixels: halving the size gives a support of 4. Both sizes must be above zero, as the
        // source size and the scale are divisors.
        const float support = shrinking ? 2.0f / scale : 2.0f;
        m_Taps.resize_uninitialized(static_cast<size_t>(destinationSize));
        m_Weights.clear();
        for (int32_t i = 0; i < destinationSize; ++i)
        {
            // The half pixels align the centres of the two grids. Going from 4 to 2, output 0 has
            // its centre at 0.5 and takes source indices -3 to 4, eight taps.
            const float centre = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
            // Samples exactly at the support's edge are left out, where the kernels return 0. At
            // equal sizes this leaves three taps, weighted 1/6, 4/6 and 1/6.
            const int32_t first = static_cast<int32_t>(std::floor(centre - support)) + 1;
            const int32_t last = static_cast<int32_t>(std::ceil(centre + support)) - 1;
            Taps& taps = m_Taps[i];
            taps.first = first;
            taps.count = last - first + 1;
            taps.offset = static_cast<int32_t>(m_Weights.size());
            float sum = 0.0f;
            for (int32_t j = first; j <= last; ++j)
            {
                const float distance = static_cast<float>(j) - centre;
                const float w = shrinking ? ShiftedMitchell(distance * scale) : CubicBSpline(distance);
                m_Weights.push_back(w);
                sum += w;
            }
            // Dividing by the sum keeps a flat area at its value; a stretched kernel covers more
            // taps, so its raw weights do not add up to 1.
            if (sum != 0.0f)
                for (int32_t k = 0; k < taps.count; ++k)
                    m_Weights[taps.offset + k] /= sum;
        }
        return true;
    }

    // One output value from a strided line of the source, edges clamped.
    float Sample(int32_t i, const float* line, ptrdiff_t stride, int32_t size) const
    {
        const Taps& taps = m_Taps[i];
        float value = 0.0f;
        for (int32_t k = 0; k < taps.count; ++k)
        {
            // Taps beyond the edge repeat the border pixel: with a size of 4, index -3 reads 0 and
            // index 4 reads 3. The weights need no change for this.
            const int32_t j = std::clamp(taps.first + k, 0, size - 1);
            value += m_Weights[taps.offset + k] * line[j * stride];
        }
        return value;
    }

private:
    dynamic_array<Taps> m_Taps;
    dynamic_array<float> m_Weights;
};

// Separable float resampling: the source into a float buffer (sRGB decoded), across, then down.
bool ResizeFloat(const ImageRef& source, ImageRef& destination, const Layout& layout, bool sRGB)
{
    const int32_t sw = source.GetWidth(), sh = source.GetHeight();
    const int32_t dw = destination.GetWidth(), dh = destination.GetHeight();
    const int channels = layout.channels;
    dynamic_array<float> input(kMemTempAlloc), across(kMemTempAlloc);
    input.resize_uninitialized(static_cast<size_t>(sw) * sh * channels);
    across.resize_uninitialized(static_cast<size_t>(dw) * sh * channels);
    // A buffer that did not reach its requested size ends the resize before the destination is
    // touched.
    if (input.size() != static_cast<size_t>(sw) * sh * channels || across.size() != static_cast<size_t>(dw) * sh * channels)
    {
        ErrorString(Format("Image of %d x %d pixels is too large to resize", sw, sh));
        return false;
    }
    for (int32_t y = 0; y < sh; ++y)
    {
        float* row = input.data() + static_cast<size_t>(y) * sw * channels;
        // Copying row by row through GetRowPtr packs the pixels tightly, whatever the source's row
        // stride, and leaves the source unmodified by the decoding.
        std::memcpy(row, source.GetRowPtr(y), static_cast<size_t>(sw) * channels * sizeof(float));
        if (sRGB)
            for (int32_t x = 0; x < sw; ++x)
                for (int c = 0; c < channels; ++c)
                    if (c != layout.alphaChannel)
                        row[x * channels + c] = SRGBToLinear(row[x * channels + c]);
    }
    FloatAxis horizontal, vertical;
    horizontal.Build(sw, dw);
    vertical.Build(sh, dh);
    for (int32_t y = 0; y < sh; ++y)
    {
        const float* line = input.data() + static_cast<size_t>(y) * sw * channels;
        float* out = across.data() + static_cast<size_t>(y) * dw * channels;
        // Starting at line + c with a stride of channels walks one channel along the row.
        for (int32_t x = 0; x < dw; ++x)
            for (int c = 0; c < channels; ++c)
                out[x * channels + c] = horizontal.Sample(x, line + c, channels, sw);
    }
    // The intermediate image is already dw wide but still sh high, so one step down a column is a
    // full row of dw pixels.
    const ptrdiff_t column = static_cast<ptrdiff_t>(dw) * channels;
    for (int32_t y = 0; y < dh; ++y)
    {
        uint8_t* out = destination.GetRowPtr(y);
        for (int32_t x = 0; x < dw; ++x)
            for (int c = 0; c < channels; ++c)
            {
                float v = vertical.Sample(y, across.data() + x * channels + c, column, sh);
                // Encoding waits until both passes are done, so that all the averaging happens on
                // linear values.
                if (sRGB && c != layout.alphaChannel)
                    v = LinearToSRGB(v);
                std::memcpy(out + (static_cast<size_t>(x) * channels + c) * sizeof(float), &v, sizeof(float));
            }
    }
    return true;
}

std::atomic<ResizeImageFilteredFunction> g_ResizeFunction{&ResizeImageFiltered};
}

int GetResizeFilter(int32_t sourceSize, int32_t destinationSize)
{
    return destinationSize < sourceSize ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
}

bool ImageRef::ResizeImage(const ImageRef& source, ImageRef& destination, bool sRGB)
{
    using namespace ImageResizeDetail;
    // Invalid images fail without a log entry, unlike a format mismatch.
    if (!source.IsValid() || !destination.IsValid())
        return false;
    // Only the listed layouts reach the library: it refuses (or asserts on) other channel counts.
    Layout layout;
    if (source.GetFormat() != destination.GetFormat() || !LayoutOf(source.GetFormat(), layout))
    {
        ErrorString(Format("Cannot resize images of formats %d -> %d", source.GetFormat(), destination.GetFormat()));
        return false;
    }
    if (layout.isFloat)
        return ResizeFloat(source, destination, layout, sRGB);
    const stbir_filter horizontal = static_cast<stbir_filter>(GetResizeFilter(source.GetWidth(), destination.GetWidth()));
    const stbir_filter vertical = static_cast<stbir_filter>(GetResizeFilter(source.GetHeight(), destination.GetHeight()));
    // Passing the row bytes lets either image have padded rows. The final null is the allocation
    // context, which the macros above ignore.
    const int result = stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(),
        STBIR_TYPE_UINT8, layout.channels, layout.alphaChannel < 0 ? STBIR_ALPHA_CHANNEL_NONE : layout.alphaChannel,
        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
    if (result == 0)
        ErrorString(Format("Resizing an image of %d x %d pixels to %d x %d failed", source.GetWidth(), source.GetHeight(),
            destination.GetWidth(), destination.GetHeight()));
    return result != 0;
}

void ResizeImageFiltered(const ImageRef& source, ImageRef& destination, bool sRGB)
{
    ImageRef::ResizeImage(source, destination, sRGB);
}

ResizeImageFilteredFunction SetResizeImageFilteredFunction(ResizeImageFilteredFunction function)
{
    // Null puts the standard routine back, so the pointer can be called without a check. The
    // exchange is a single atomic step, so the returned routine is exactly the one replaced.
    return ImageResizeDetail::g_ResizeFunction.exchange(function ? function : &ResizeImageFiltered);
}

ResizeImageFilteredFunction GetResizeImageFilteredFunction()
{
    return ImageResizeDetail::g_ResizeFunction.load();
}
