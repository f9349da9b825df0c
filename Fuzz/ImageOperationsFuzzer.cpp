// Drives the pixel operations with sizes, formats, row strides, modes and offsets taken from the
// input, over buffers sized for exactly what each view may touch; the rest of the input fills the
// source pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr int32_t kFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 62, 63, 1000, 1001, 1002, 0, -5, 9};

struct Reader
{
    const uint8_t* data;
    size_t size;
    uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

// A view of width × height pixels, bottom-up when flipped, over storage of its own.
struct Buffer
{
    Buffer(Reader& in, bool fillFromInput)
    {
        format = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
        width = static_cast<int32_t>(in.Byte() % 40) - 2;
        height = static_cast<int32_t>(in.Byte() % 40) - 2;
        const bool flipped = in.Byte() & 1;
        const int32_t bytes = GetBytesPerPixel(format);
        const int32_t pitch = width > 0 ? width * bytes + (in.Byte() % 5) : 0;
        storage.resize(static_cast<size_t>(pitch) * (height > 0 ? height : 0) + 1);
        if (fillFromInput)
            for (uint8_t& b : storage)
                b = in.Byte();
        uint8_t* first = storage.data();
        if (flipped && height > 0)
            first += static_cast<size_t>(pitch) * (height - 1);
        ref = ImageRef(width, height, flipped ? -pitch : pitch, format, first);
    }
    int32_t format, width, height;
    std::vector<uint8_t> storage;
    ImageRef ref;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const uint8_t operation = in.Byte();
    Buffer destination(in, false);
    Buffer source(in, true);
    const int mode = in.Byte() % 4;
    const int x = static_cast<int8_t>(in.Byte()), y = static_cast<int8_t>(in.Byte());
    const ColorRGBA32 color(in.Byte(), in.Byte(), in.Byte(), in.Byte());
    switch (operation % 6)
    {
    case 0: BlitImageRemap(source.ref, destination.ref, mode); break;
    case 1: BlitImageAt(source.ref, destination.ref, x, y); break;
    case 2: BlitImageFlippedY(source.ref, destination.ref, mode); break;
    case 3: BlitImageAtFlippedY(source.ref, destination.ref, x, y); break;
    case 4: ClearImage(source.ref, color, mode); break;
    default: FlipImageYRows(source.ref); break;
    }
    return 0;
}
