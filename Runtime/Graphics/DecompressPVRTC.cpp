// PVRTC decoding at 2 and 4 bits per pixel: per pixel, the colours A and B are interpolated
// bilinearly from the 2 x 2 blocks around it and blended by the pixel's modulation weight.
#include <atomic>
#include <cstring>

#include "Runtime/Graphics/TextureDecompression.h"

namespace DecompressPVRTCDetail
{
// Turns reuse of the unpacked block group on or off. It is read once per image, so a change takes
// effect from the next call.
std::atomic<bool> g_CacheNeighbourhood{true};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}

// Rounds down, and gives 0 for both 0 and 1.
int Log2(uint32_t v)
{
    int n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

// The block number of (bx, by) in the twiddled order.
uint32_t BlockAddress(uint32_t bx, uint32_t by, uint32_t across, uint32_t down, int m)
{
    uint32_t address = 0;
    // The low m bits of both coordinates are interleaved, y in the even places and x in the odd
    // ones: (1, 2) in a 4 x 4 grid gives 2 + 4 = 6.
    for (int i = 0; i < m; ++i)
        address |= ((by >> i) & 1u) << (2 * i) | ((bx >> i) & 1u) << (2 * i + 1);
    // On a grid that is not square, the spare bits of the longer side go on top: in 8 x 4 blocks,
    // (5, 0) gives 2 from the low bits plus 1 << 4, which is 18.
    const uint32_t high = (down >= across ? by : bx) >> m;
    return address | high << (2 * m);
}

// Channels r, g, b (5 bits) and alpha (4 bits) of one colour half of a block's colour word.
void UnpackColour(uint32_t half, bool colourA, int (&out)[4])
{
    if (half & 0x8000u)
    {
        const int b = static_cast<int>(half & 31u);
        out[0] = static_cast<int>((half >> 10) & 31u);
        out[1] = static_cast<int>((half >> 5) & 31u);
        // Colour A gives up its lowest blue bit to the mode flag, so the top bit is repeated
        // there: 30 becomes 31.
        out[2] = colourA ? b + (b >> 4) : b;
        out[3] = 15;
        return;
    }
    const int r = static_cast<int>((half >> 8) & 15u), g = static_cast<int>((half >> 4) & 15u);
    const int b = static_cast<int>(half & 15u) << 1;
    out[0] = (r << 1) + (r >> 3);
    out[1] = (g << 1) + (g >> 3);
    // A holds three bits of blue here and B four, so the gaps filled differ: A's 28 and B's 30
    // both become 31.
    out[2] = colourA ? b + (b >> 3) : b + (b >> 4);
    // Three bits of alpha are moved up by one, so a translucent colour reaches 14 at most, below
    // the 15 of an opaque one.
    out[3] = static_cast<int>((half >> 12) & 7u) << 1;
}

// Weights are eighths of colour B: 0 is all A and 8 is all B.
constexpr int kWeights[4] = {0, 3, 5, 8};
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};
constexpr int kNoValue = -1;

// The 2 x 2 block group around a pixel, unpacked: colours per block (P, Q, R, S) and the
// modulation of the group as a grid of 8 rows by 2 x block width columns.
struct Neighbourhood
{
    // Starts at a number that no block has, so the first pixel unpacks its group.
    uint32_t address[4] = {~0u, ~0u, ~0u, ~0u};
    int colourA[4][4];
    int colourB[4][4];
    int8_t value[8][16];     // stored modulation value, kNoValue where it is interpolated
    uint8_t blockMode[8][16]; // the mode flag of the block owning the cell
};

void UnpackBlock(const uint8_t* block, bool twoBits, int slot, Neighbourhood& n)
{
    const uint32_t modulation = ReadLittleEndian32(block);
    const uint32_t colour = ReadLittleEndian32(block + 4);
    const bool mode = (colour & 1u) != 0;
    UnpackColour(colour & 0xFFFEu, true, n.colourA[slot]);
    UnpackColour(colour >> 16, false, n.colourB[slot]);
    const int width = twoBits ? 8 : 4;
    // Bit 0 of the slot picks the right half of the grid and bit 1 the lower half, matching the
    // order in which the addresses are listed.
    const int column0 = (slot & 1) ? width : 0, row0 = (slot & 2) ? 4 : 0;
    int next = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x)
        {
            int value;
            if (!twoBits)
                value = static_cast<int>((modulation >> (2 * (4 * y + x))) & 3u);
            else if (!mode)
                value = ((modulation >> (8 * y + x)) & 1u) ? 3 : 0;
            else if (((x + y) & 1) == 0)
                value = static_cast<int>((modulation >> (2 * next++)) & 3u);
            else
                value = kNoValue;
            n.value[row0 + y][column0 + x] = static_cast<int8_t>(value);
            n.blockMode[row0 + y][column0 + x] = mode ? 1 : 0;
        }
}

// Channel c of a colour bilinearly across the group's blocks P, Q, R, S, before the final shifts.
inline int Interpolate(const int (&colours)[4][4], int c, int wx, int wy, int scale)
{
    // The result is scaled by 4 * scale, which is 16 at 4 bits per pixel and 32 at 2 bits; the
    // caller's shifts take that into account.
    const int u = scale * colours[0][c] + wx * (colours[1][c] - colours[0][c]);
    const int t = scale * colours[2][c] + wx * (colours[3][c] - colours[2][c]);
    return 4 * u + wy * (t - u);
}

// The weight a stored value gives (2 bits per pixel, or a 4-bit block in mode 0).
inline int StoredWeight(const Neighbourhood& n, int gy, int gx) { return kWeights[n.value[gy][gx]]; }
}

void SetPVRTCNeighbourhoodCaching(bool enabled)
{
    DecompressPVRTCDetail::g_CacheNeighbourhood.store(enabled);
}

void DecompressPVRTC(const uint8_t* source, int32_t width, int32_t height, bool twoBitsPerPixel, uint8_t* destination,
    int32_t destinationWidth)
{
    using namespace DecompressPVRTCDetail;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const uint32_t across = static_cast<uint32_t>(width / blockWidth > 2 ? width / blockWidth : 2);
    const uint32_t down = static_cast<uint32_t>(height / 4 > 2 ? height / 4 : 2);
    const int m = Log2(across < down ? across : down);
    const bool cache = g_CacheNeighbourhood.load(std::memory_order_relaxed);
    // The masks wrap coordinates round the image edges, which needs width and height to be powers
    // of two.
    const uint32_t wMask = static_cast<uint32_t>(width - 1), hMask = static_cast<uint32_t>(height - 1);
    Neighbourhood n;
    for (int32_t y = 0; y < height; ++y)
    {
        // Groups start at block centres, two rows down. With height 8, row 0 wraps to (0 - 2) & 7
        // = 6 and so to block row 1, and by1 wraps back to block row 0.
        const uint32_t by0 = ((static_cast<uint32_t>(y) - 2u) & hMask) / 4u;
        const uint32_t by1 = (by0 + 1u) & (down - 1u);
        const int wy = ((y & 3) + 2) & 3;
        // The pixel's own block is the lower one for the first two rows of a block and the upper
        // one for the others, so gy runs from 2 to 5.
        const int gy = (y & 3) + ((y & 3) < 2 ? 4 : 0);
        uint8_t* out = destination + static_cast<size_t>(y) * destinationWidth * 4;
        for (int32_t x = 0; x < width; ++x, out += 4)
        {
            const uint32_t bx0 = twoBitsPerPixel ? ((static_cast<uint32_t>(x) - 4u) & wMask) / 8u
                                                 : ((static_cast<uint32_t>(x) - 2u) & wMask) / 4u;
            const uint32_t bx1 = (bx0 + 1u) & (across - 1u);
            const uint32_t address[4] = {BlockAddress(bx0, by0, across, down, m), BlockAddress(bx1, by0, across, down, m),
                BlockAddress(bx0, by1, across, down, m), BlockAddress(bx1, by1, across, down, m)};
            // Neighbouring pixels mostly share a group, so it is unpacked again just when one of
            // the four addresses differs.
            if (!cache || std::memcmp(address, n.address, sizeof(address)) != 0)
            {
                for (int slot = 0; slot < 4; ++slot)
                {
                    UnpackBlock(source + static_cast<size_t>(address[slot]) * 8, twoBitsPerPixel, slot, n);
                    n.address[slot] = address[slot];
                }
            }
            const int wx = twoBitsPerPixel ? ((x & 7) + 4) & 7 : ((x & 3) + 2) & 3;
            const int local = x & (blockWidth - 1);
            const int gx = local + (local < blockWidth / 2 ? blockWidth : 0);

            int weight;
            bool transparent = false;
            const int value = n.value[gy][gx];
            if (!twoBitsPerPixel)
            {
                if (n.blockMode[gy][gx])
                {
                    weight = kPunchThroughWeights[value];
                    // Value 2 blends halfway like value 1 but also drops the alpha to zero at the
                    // end.
                    transparent = value == 2;
                }
                else
                    weight = kWeights[value];
            }
            else if (value != kNoValue)
                weight = kWeights[value];
            else
                weight = (StoredWeight(n, gy - 1, gx) + StoredWeight(n, gy + 1, gx) + StoredWeight(n, gy, gx - 1) +
                             StoredWeight(n, gy, gx + 1) + 2) / 4;

            const int scale = twoBitsPerPixel ? 8 : 4;
            for (int c = 0; c < 4; ++c)
            {
                int a = Interpolate(n.colourA, c, wx, wy, scale);
                int b = Interpolate(n.colourB, c, wx, wy, scale);
                if (c < 3)
                {
                    // Brings both scales to 8 bits: a channel of 31 gives 496 >> 1 or 992 >> 2,
                    // both 248, and adding 248 >> 5 makes 255.
                    a >>= twoBitsPerPixel ? 2 : 1;
                    b >>= twoBitsPerPixel ? 2 : 1;
                    a += a >> 5;
                    b += b >> 5;
                }
                else
                {
                    if (twoBitsPerPixel)
                    {
                        a >>= 1;
                        b >>= 1;
                    }
                    // Alpha arrives here as 16 times its 4-bit value, so 15 gives 240 + 15 = 255.
                    a += a >> 4;
                    b += b >> 4;
                }
                // Blends in eighths: a = 100, b = 200 and weight 3 give (300 + 800) >> 3 = 137.
                out[c] = static_cast<uint8_t>(((b - a) * weight + 8 * a) >> 3);
            }
            if (transparent)
                out[3] = 0;
        }
    }
}
