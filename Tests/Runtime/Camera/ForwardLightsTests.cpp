// Forward light set-up: the pixel budget and its hand-over, the falloff curve and the per-vertex
// light values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Memory/BlockBudgetAllocator.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Active lights made in code: one record per light, entries pointing at them.
struct ForwardLightsScene
{
    // Every record is held twice: `records` keeps the reference from Create, and the AddRef below
    // stands for the entry in `lights`. The type is stored in both the record and the entry, and a
    // test that changes one must change the other.
    explicit ForwardLightsScene(const std::vector<int>& types)
    {
        for (int type : types)
        {
            SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
            d->m_Type = type;
            records.push_back(d);
            ActiveLight entry;
            d->AddRef();
            entry.light = d;
            entry.type = type;
            // All layer bits are set, so the culling mask leaves no light out unless a test
            // narrows it.
            entry.cullingMask = ~0u;
            lights.m_Lights.push_back(entry);
        }
    }
    ~ForwardLightsScene()
    {
        // The entries point at the records, so they are cleared while `records` still holds its
        // references. The other order could leave an entry pointing at a destroyed record.
        lights.Clear();
        for (SharedLightData* d : records)
            d->Release();
    }
    std::vector<SharedLightData*> records;
    ActiveLights lights;
};

// A block's light pointers split into their two groups. `block` points into the buffer given to
// Build, so the view is good until that buffer grows, is freed or goes out of scope.
struct BlockView
{
    const ForwardLightsBlock* block;
    std::vector<const ActiveLight*> additional, vertex;
};

BlockView Build(dynamic_array<uint8_t>& buffer, const std::vector<LightListEntry>& list, const ActiveLights& lights,
    const ForwardLightsSettings& settings)
{
    // The builder appends to the buffer and returns a byte offset. An offset stays right when the
    // buffer moves to grow; the address below is worked out after the call for the same reason.
    const size_t offset = BuildForwardLightsBlock(buffer, list.data(), static_cast<int>(list.size()), lights, ForwardLightsRenderer{},
        false, settings);
    BlockView view;
    view.block = reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
    // One array holds both groups: the additional lights first, then the vertex lights. The second
    // loop therefore starts at additionalLightCount.
    const ActiveLight* const* pointers = view.block->GetLights();
    for (int i = 0; i < view.block->additionalLightCount; ++i)
        view.additional.push_back(pointers[i]);
    for (int i = 0; i < view.block->vertexLightCount; ++i)
        view.vertex.push_back(pointers[view.block->additionalLightCount + i]);
    return view;
}

TEST(ForwardLights, PixelBudgetAndHandOver)
{
    struct Case
    {
        const char* what;
        // One type and one importance per light, in falling order of importance. The wanted lists
        // hold indices into these, and an index in both lists is a light handed over from pixel to
        // vertex lighting.
        std::vector<int> types;
        std::vector<float> importance;
        uint8_t flags;
        std::vector<int> wantAdditional, wantVertex;
        float wantBlend;
        bool shTouched;
        float wantVertexBlend = 1.0f;
    };
    // The last pixel light's lead over the next light, divided by the lead of the light before it:
    // B has 5, C has 3 and A has 8, so 2 / 5.001 is about 0.4. The 0.001 keeps the divisor above
    // zero when the importances are equal.
    const float blendABC = (5.0f - 3.0f) / (8.0f - 3.0f + 0.001f);
    const Case cases[] = {
        {"A > B > C > D: B is the boundary, also the first vertex light", {2, 2, 2, 2}, {8, 5, 3, 1}, 0, {0, 1}, {1, 2, 3}, blendABC, false},
        {"a gap of 1000 or more: no blending", {2, 2, 2, 2}, {2000, 5, 3, 1}, 0, {0, 1}, {2, 3}, 1.0f, false},
        {"bit 0 drops the rest", {2, 2, 2, 2}, {8, 5, 3, 1}, kForwardDropNonPixelLights, {0, 1}, {}, blendABC, false},
        // The boundary still hands over: B is duplicated as the only vertex light.
        {"a directional beyond the budget goes to the SH", {2, 2, 1}, {8, 5, 3}, 0, {0, 1}, {1}, blendABC, true},
        // Five lights past the budget: the fifth is dropped by the hand-over, and the last vertex
        // light E blends against F.
        {"the last vertex light blends with the next", {2, 2, 2, 2, 2, 2, 2}, {10, 8, 6, 4, 3, 2, 1}, 0, {0, 1}, {1, 2, 3, 4},
            (8.0f - 6.0f) / (10.0f - 6.0f + 0.001f), true, (3.0f - 2.0f) / (4.0f - 2.0f + 0.001f)},
        // The directional light folded into the SH keeps its list place: the last vertex light
        // is D, which has nothing after it.
        {"a light folded into the SH does not shift the vertex blend", {2, 2, 1, 2, 2}, {8, 5, 4, 3, 1}, 0, {0, 1}, {1, 3, 4},
            (5.0f - 4.0f) / (8.0f - 4.0f + 0.001f), true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ForwardLightsScene scene(c.types);
        // The directional light of the last case has a cookie, so it cannot be the main light.
        for (ActiveLight& a : scene.lights.m_Lights)
            a.hasCookie = a.type == kLightDirectional;
        std::vector<LightListEntry> list;
        // Entries refer to lights by index, and the builder is given them already sorted, most
        // important first.
        for (size_t i = 0; i < c.types.size(); ++i)
            list.push_back({static_cast<uint32_t>(i), c.importance[i]});
        ForwardLightsSettings settings;
        settings.flags = c.flags;
        settings.pixelLightCount = 2;
        // With no ambient light, a non-zero coefficient in the result can come only from a light
        // folded into the SH.
        settings.ambientSH.SetZero();
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const BlockView view = Build(buffer, list, scene.lights, settings);
        // Lights are compared by address, so the block must point at the scene's own entries and
        // not at copies.
        std::vector<const ActiveLight*> wantAdditional, wantVertex;
        for (int i : c.wantAdditional)
            wantAdditional.push_back(&scene.lights.m_Lights[i]);
        for (int i : c.wantVertex)
            wantVertex.push_back(&scene.lights.m_Lights[i]);
        EXPECT_EQ(view.additional, wantAdditional);
        EXPECT_EQ(view.vertex, wantVertex);
        EXPECT_NEAR(view.block->lastAdditionalBlend, c.wantBlend, 1e-6f);
        EXPECT_NEAR(view.block->lastVertexBlend, c.wantVertexBlend, 1e-6f);
        EXPECT_EQ(view.block->mainLight, nullptr);
        // Absolute values are summed, since coefficients of opposite sign could cancel out and
        // hide a light.
        float shSum = 0.0f;
        for (float v : view.block->sh.m_Coefficients)
            shSum += std::fabs(v);
        EXPECT_EQ(shSum > 0.0f, c.shTouched);
        for (int i = 0; i < view.block->additionalLightCount + view.block->vertexLightCount; ++i)
            EXPECT_EQ(view.block->GetOcclusion()[i], 1.0f);
    }
}

// Leaving out the off-screen lights gives the block of the list without them, byte for byte, with
// the rest kept or dropped and for every mix of render modes, types and cookies; vertex-lit mode
// keeps the off-screen lights. A main light, important and unimportant lights, a cookie-carrying
// directional light and lights repeated in the list are among them.
TEST(ForwardLights, OffScreenLightsLeftOutGiveTheBlockOfTheListWithoutThem)
{
    const std::vector<int> types = {kLightDirectional, kLightPoint, kLightSpot, kLightDirectional, kLightPoint, kLightPoint,
        kLightSpot, kLightPoint, kLightDirectional, kLightPoint};
    ForwardLightsScene scene(types);
    scene.lights.m_HasMainLight = true;
    // A fixed seed, so a failing round can be met again by running the test once more. Unsigned
    // overflow in the step below wraps by definition.
    uint32_t seed = 7u;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken. The result lies in 0 to n - 1, and n must not be 0.
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 200; ++round)
    {
        for (ActiveLight& a : scene.lights.m_Lights)
        {
            a.renderMode = static_cast<int32_t>(next(3));
            a.hasCookie = next(4) == 0;
            a.offScreen = next(3) == 0;
        }
        std::vector<LightListEntry> list, onScreen;
        // 0 to 11 entries, so the empty list is covered too.
        const int count = static_cast<int>(next(12));
        for (int i = 0; i < count; ++i)
        {
            // The light is drawn at random and may repeat, while the importance falls by 1.5 per
            // entry: three entries get 4.5, 3 and 1.5. `onScreen` takes its entries in the same
            // order and so stays sorted.
            const LightListEntry entry{next(static_cast<uint32_t>(types.size())), static_cast<float>(count - i) * 1.5f};
            list.push_back(entry);
            if (!scene.lights.m_Lights[entry.activeLightIndex].offScreen)
                onScreen.push_back(entry);
        }
        for (const uint8_t flags : {uint8_t{0}, uint8_t{kForwardDropNonPixelLights}, uint8_t{kForwardVertexLitMode}})
        {
            ForwardLightsSettings settings;
            settings.flags = flags;
            // Drawn once for both builds below; a separate draw for each would compare blocks of
            // different budgets.
            settings.pixelLightCount = static_cast<int>(next(4));
            settings.ambientSH.SetZero();
            // A non-zero ambient term, so that losing it in one of the two builds would show in
            // the comparison.
            settings.ambientSH.Get(1, 0) = 0.25f;
            const bool vertexLit = flags == kForwardVertexLitMode;
            // In vertex-lit mode the exclusion must have no effect, so the expected block is built
            // from the full list.
            const std::vector<LightListEntry>& expectedList = vertexLit ? list : onScreen;
            // Each build gets an empty buffer of its own. Both blocks then start at offset 0, and
            // the two buffers can be compared whole, padding included.
            dynamic_array<uint8_t> excluded(kMemTempAlloc), filtered(kMemTempAlloc);
            // This build is told to leave out the off-screen lights itself. The other gets a list
            // already without them and the switch off.
            BuildForwardLightsBlock(excluded, list.data(), count, scene.lights, ForwardLightsRenderer{}, true, settings);
            BuildForwardLightsBlock(filtered, expectedList.data(), static_cast<int>(expectedList.size()), scene.lights,
                ForwardLightsRenderer{}, false, settings);
            // The sizes must agree before memcmp, which reads excluded.size() bytes from both
            // buffers. The raw pointers inside can be compared because both blocks refer to the
            // same scene.
            ASSERT_EQ(excluded.size(), filtered.size()) << "round " << round << " flags " << int(flags);
            EXPECT_EQ(std::memcmp(excluded.data(), filtered.data(), excluded.size()), 0) << "round " << round << " flags " << int(flags);
        }
    }
}

// The bytes of many blocks over every mix the builder decides on, folded into one 64-bit hash
// with each light pointer written as its light's index, so that the value does not depend on
// where the lights live. Light counts around the pixel budget and the vertex-light room, pixel
// budgets −1 to 4, every render mode and type, cookies, a main light or none, lights of other
// layers, off-screen lights, repeated entries, gaps of 1000 in importance, every settings flag
// and probe-lit renderers. The expected value was taken from the builder before its walk was
// reworked for speed: the rework must give the same bytes.
TEST(ForwardLights, BlockBytesOverEveryMixKeepTheirFingerprint)
{
    constexpr int kLightCount = 12;
    std::vector<int> types;
    for (int i = 0; i < kLightCount; ++i)
        types.push_back(i % 4);
    ForwardLightsScene scene(types);
    uint32_t seed = 12345u;
    // Every draw advances the one seed. Adding, removing or moving a draw in this test changes all
    // that follow it, and with them the expected hash.
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // A multiple of 1/1024 from 0 up to but not including 1, which a float holds exactly.
    const auto unit = [&next]() { return float(next(1024)) / 1024.0f; };
    uint64_t hash = 14695981039346656037ull;
    // Each byte is mixed in by an exclusive or and a multiplication that wraps at 64 bits. The
    // state carries over from byte to byte, so the order of the calls counts as much as their
    // data.
    const auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const uint8_t*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    // Base address for turning pointers into indices. It holds because the test changes the
    // entries in place and does not add or remove any.
    const ActiveLight* const first = scene.lights.m_Lights.data();
    const auto mixPointer = [&](const ActiveLight* p) {
        // No light becomes all ones, which cannot be mistaken for an index from 0 to 11.
        const uint64_t index = p == nullptr ? ~uint64_t{0} : uint64_t(p - first);
        mix(&index, sizeof(index));
    };
    const uint8_t flagSets[] = {0, kForwardDropNonPixelLights, kForwardVertexLitMode, kForwardVertexLitMode | 8, kForwardOnlyMainLight,
        kForwardOnlyMainLight | kForwardDropNonPixelLights, kForwardNoPixelLights, 4, 4 | kForwardDropNonPixelLights, 8, 16 | kForwardDropNonPixelLights, 24, 28};
    const int counts[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 13};
    int blocks = 0;
    for (int round = 0; round < 24; ++round)
    {
        scene.lights.m_HasMainLight = next(3) != 0;
        for (int i = 0; i < kLightCount; ++i)
        {
            ActiveLight& a = scene.lights.m_Lights[size_t(i)];
            SharedLightData& d = *scene.records[size_t(i)];
            // The first light is directional in most rounds, as the main light is.
            a.type = i == 0 && next(4) != 0 ? kLightDirectional : static_cast<int32_t>(next(4));
            // The record must follow the type just drawn for the entry, or the two would disagree
            // about what the light is.
            d.m_Type = a.type;
            a.renderMode = static_cast<int32_t>(next(3));
            a.hasCookie = next(4) == 0;
            a.offScreen = next(4) == 0;
            // ~2u clears bit 1. The renderer's layer is 0 or 1, so about a quarter of the lights
            // miss a renderer on layer 1.
            a.cullingMask = next(4) == 0 ? ~2u : ~0u;
            // -1 to 4, where -1 stands for a light without baked occlusion.
            a.probeOcclusionLightIndex = static_cast<int32_t>(next(6)) - 1;
            a.position = Vector3f(unit() * 8.0f - 4.0f, unit() * 8.0f - 4.0f, unit() * 8.0f - 4.0f);
            d.m_FinalColor = ColorRGBAf(unit() * 2.0f, unit(), unit(), 1.0f);
            // The added 0.5 keeps the range above zero, so that nothing divides by a zero range.
            d.m_Range = 0.5f + unit() * 6.0f;
            d.m_AreaRange = 0.5f + unit() * 6.0f;
            // The fourth component is 1, so the quaternion's length is at least 1 and normalising
            // it cannot divide by zero.
            d.m_LocalToWorld.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), Normalize(Quaternionf(unit() - 0.5f, unit() - 0.5f, unit(), 1.0f)),
                Vector3f(1.0f, 1.0f, 1.0f));
        }
        ForwardLightsRenderer renderer;
        renderer.layer = next(2);
        renderer.center = Vector3f(unit(), unit(), unit());
        renderer.extents = Vector3f(unit() * 2.0f, unit() * 2.0f, unit() * 2.0f);
        renderer.lightProbeUsage = next(3);
        renderer.probeSH.SetZero();
        renderer.probeSH.AddAmbient(unit(), unit(), unit());
        for (float& o : renderer.probeOcclusion)
            o = unit();
        // Fresh memory of garbage each round: only bytes the builder writes reach the hash.
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        buffer.resize_initialized(1u << 16, 0xCD);
        // Sets the size back to zero. From here on the round's 10 * 13 * 6 = 780 blocks are
        // appended one after another without clearing, so blocks are built at many different
        // offsets.
        buffer.clear();
        for (const int count : counts)
        {
            std::vector<LightListEntry> list;
            float importance = 3000.0f;
            for (int i = 0; i < count; ++i)
            {
                const uint32_t gap = next(8);
                // One gap value in eight repeats the last importance, one drops it by 1000, and
                // the others lower it by less than 3. The list never rises, and both ties and gaps
                // too wide for blending occur.
                importance -= gap == 0 ? 0.0f : gap == 1 ? 1000.0f : unit() * 3.0f;
                list.push_back({next(kLightCount), importance});
            }
            for (const uint8_t flags : flagSets)
                for (int pixelLightCount = -1; pixelLightCount <= 4; ++pixelLightCount)
                {
                    ForwardLightsSettings settings;
                    settings.flags = flags;
                    settings.pixelLightCount = pixelLightCount;
                    settings.ambientSH.SetZero();
                    settings.ambientSH.AddAmbient(0.25f, 0.125f, unit());
                    const bool excludeOffScreen = next(2) != 0;
                    // No offset in about a third of the blocks; otherwise from -0.5 up to 0.5,
                    // which can push an occlusion value past either end of its range.
                    const float occlusionOffset = next(3) == 0 ? 0.0f : unit() - 0.5f;
                    const size_t offset =
                        BuildForwardLightsBlock(buffer, list.data(), count, scene.lights, renderer, excludeOffScreen, settings, occlusionOffset);
                    // Must stop the test here: the failure value is no offset, and the next line
                    // would form an address from it.
                    ASSERT_NE(offset, kForwardLightsBlockFailed);
                    const uint8_t* at = buffer.data() + offset;
                    const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(at);
                    const size_t lightCount = size_t(block.additionalLightCount + block.vertexLightCount);
                    // The new block is the last thing in the buffer, so its padded size is
                    // whatever follows its offset.
                    const size_t size = buffer.size() - offset;
                    // The size goes into the hash ahead of the bytes, so a change in padding
                    // counts even where the contents agree.
                    mix(&size, sizeof(size));
                    // The block is hashed in memory order, with addresses swapped for indices: the
                    // header up to mainLight, that pointer, the rest of the header, the pointer
                    // array, and last the occlusion values with the tail padding. The ranges must
                    // meet without a gap or an overlap, or some bytes would go unchecked or a raw
                    // address would reach the hash.
                    mix(at, offsetof(ForwardLightsBlock, mainLight));
                    mixPointer(block.mainLight);
                    const size_t afterMain = offsetof(ForwardLightsBlock, mainLight) + sizeof(block.mainLight);
                    mix(at + afterMain, sizeof(ForwardLightsBlock) - afterMain);
                    for (size_t i = 0; i < lightCount; ++i)
                        mixPointer(block.GetLights()[i]);
                    const size_t pointersEnd = sizeof(ForwardLightsBlock) + lightCount * sizeof(const ActiveLight*);
                    mix(at + pointersEnd, size - pointersEnd);
                    ++blocks;
                }
        }
    }
    // Rounds, list lengths, flag sets and pixel budgets: 18720 blocks. A new entry in either table
    // has to be counted here and also changes the hash.
    EXPECT_EQ(blocks, 24 * 10 * 13 * 6);
    EXPECT_EQ(hash, 0x97c2eeb7bbbbe546ull) << std::hex << hash;
}

// Blocks appended one after another into a buffer whose memory holds garbage: each starts where
// the last one's padded size ends, on 16 bytes, with its padding zeroed, however much room the
// builder asked for on the way. Forty important lights pass every scratch size a block might keep
// on the stack.
TEST(ForwardLights, BlocksFollowEachOtherAlignedWithZeroedPadding)
{
    struct Case
    {
        const char* what;
        int lightCount;
        int renderMode;
        uint8_t flags;
        int wantAdditional, wantVertex;
    };
    const Case cases[] = {
        {"no lights", 0, 0, 0, 0, 0},
        {"one pixel light", 1, 0, 0, 1, 0},
        {"budget of 2, three vertex lights with the hand-over", 4, 0, 0, 2, 3},
        {"rest dropped", 8, 0, kForwardDropNonPixelLights, 2, 0},
        {"forty important lights are all per pixel", 40, kLightRenderModeImportant, 0, 40, 0},
        {"vertex-lit: at most 8", 11, 0, kForwardVertexLitMode, 0, 8},
    };
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Leaves 0xCD in the memory that the blocks will use, so a padding byte that the builder skips
    // reads as 0xCD and not as a lucky zero.
    buffer.resize_initialized(8192, 0xCD);
    buffer.clear();
    // Carried from case to case, since all of them append to the same buffer.
    size_t expectedOffset = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ForwardLightsScene scene(std::vector<int>(size_t(c.lightCount), kLightPoint));
        std::vector<LightListEntry> list;
        for (int i = 0; i < c.lightCount; ++i)
        {
            scene.lights.m_Lights[size_t(i)].renderMode = c.renderMode;
            // Importances 8 apart, far below the gap of 1000 that stops blending. Four lights get
            // 32, 24, 16 and 8: lights 0 and 1 are per pixel, and light 1 is handed over as well,
            // so lights 1, 2 and 3 are the three vertex lights.
            list.push_back({uint32_t(i), float(8 * (c.lightCount - i))});
        }
        ForwardLightsSettings settings;
        settings.flags = c.flags;
        settings.pixelLightCount = 2;
        settings.ambientSH.SetZero();
        const size_t offset = BuildForwardLightsBlock(buffer, list.data(), int(list.size()), scene.lights, ForwardLightsRenderer{}, false,
            settings);
        ASSERT_EQ(offset, expectedOffset);
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
        ASSERT_EQ(block.additionalLightCount, c.wantAdditional);
        ASSERT_EQ(block.vertexLightCount, c.wantVertex);
        const int n = c.wantAdditional + c.wantVertex;
        // With no main light and falling importances, the pixel lights are the first ones of the
        // list in their order.
        if (c.wantAdditional > 0)
            EXPECT_EQ(block.GetLights()[c.wantAdditional - 1], &scene.lights.m_Lights[size_t(c.wantAdditional - 1)]);
        // Holds where there are no pixel lights. With a hand-over the boundary light appears
        // twice, so the position in the block runs one ahead of the light's index.
        if (c.wantVertex > 0 && c.wantAdditional == 0)
            EXPECT_EQ(block.GetLights()[n - 1], &scene.lights.m_Lights[size_t(n - 1)]);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(block.GetOcclusion()[i], 1.0f);
        // A pointer and an occlusion value for each light follow the header, and a light handed
        // over counts twice.
        const size_t bytes = sizeof(ForwardLightsBlock) + size_t(n) * (sizeof(const ActiveLight*) + sizeof(float));
        // Rounds up to a multiple of 16: 100 + 15 = 115, and clearing the low four bits gives 112.
        // A size that is already a multiple stays as it is.
        const size_t padded = (bytes + 15) & ~size_t{15};
        ASSERT_EQ(buffer.size(), offset + padded);
        // lastVertexBlend is taken as the header's last field, so what follows it is struct
        // padding. A field added behind it would make this loop demand that the field be zero.
        const size_t headerEnd = offsetof(ForwardLightsBlock, lastVertexBlend) + sizeof(float);
        for (size_t b = headerEnd; b < sizeof(ForwardLightsBlock); ++b)
            EXPECT_EQ(buffer[offset + b], 0) << "header padding byte " << b;
        for (size_t b = bytes; b < padded; ++b)
            EXPECT_EQ(buffer[offset + b], 0) << "tail byte " << b;
        expectedOffset = offset + padded;
    }
}

// The whole check in a process of its own: only an active memory manager serves custom labels,
// and the test program runs without one. A non-zero exit code names the failed step.
int RunRefusedForwardBufferCheck()
{
    MemoryManager& manager = GetMemoryManager();
    // Has to come before the check below: custom allocators need a manager that is active in this
    // process.
    manager.ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
    if (!manager.IsActive())
        return 10;
    MemoryLogCapture quiet;
    LogCapture log;
    BlockBudgetAllocator allocator("FORWARD_LIGHTS_BUDGET");
    // The label routes a buffer's allocations to `allocator`, whose budget then decides whether
    // they succeed.
    const MemLabelId label = manager.AddCustomAllocator(&allocator);
    if (label.identifier < 144)
        return 11;
    ForwardLightsScene scene({kLightPoint, kLightPoint, kLightPoint});
    const std::vector<LightListEntry> list = {{0, 3.0f}, {1, 2.0f}, {2, 1.0f}};
    ForwardLightsSettings settings;
    settings.ambientSH.SetZero();
    const auto build = [&](dynamic_array<uint8_t>& buffer) {
        return BuildForwardLightsBlock(buffer, list.data(), int(list.size()), scene.lights, ForwardLightsRenderer{}, false, settings);
    };
    // Must match the builder's log text, because the counts below search for it.
    const char* kMessage = "Could not grow the forward lights buffer";
    {
        // Nothing granted: no block, nothing written, the refusal logged.
        dynamic_array<uint8_t> buffer(label);
        // The budget has not been raised yet, so the very first allocation is refused. The null
        // data pointer shows that no memory was taken at all.
        if (build(buffer) != kForwardLightsBlockFailed || buffer.size() != 0 || buffer.data() != nullptr)
            return 20;
        if (log.CountContaining(kMessage) != 1)
            return 21;
    }
    {
        // One block granted: the first is built, the second (which must grow the buffer) is
        // refused and leaves the first block's bytes as they were.
        allocator.budget = 1;
        dynamic_array<uint8_t> buffer(label);
        // Offset 0 is a success, the start of an empty buffer. Failure has its own value, so the
        // two cannot be confused.
        if (build(buffer) != 0 || buffer.size() == 0)
            return 30;
        // Copied out before the second build, since the buffer's own bytes are what that build
        // might spoil.
        const std::vector<uint8_t> first(buffer.begin(), buffer.end());
        const size_t before = buffer.size();
        if (build(buffer) != kForwardLightsBlockFailed || buffer.size() != before)
            return 32;
        // The log is shared by both halves of the check, so the second refusal brings the count to
        // 2.
        if (std::memcmp(buffer.data(), first.data(), first.size()) != 0 || log.CountContaining(kMessage) != 2)
            return 33;
        // The memory goes back while its allocator is still registered; RemoveCustomAllocator
        // below ends the label's use.
        buffer.clear_and_free();
    }
    manager.RemoveCustomAllocator(label);
    return 0;
}

TEST(ForwardLights, ARefusedBufferGrowthGivesNoBlockAndLeavesTheBufferAsItWas)
{
    // The threadsafe style starts the test program afresh for the child instead of going on from a
    // fork, so the check does not inherit the state of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check runs in the child alone. _Exit ends it without static destructors or exit
    // handlers, and the returned step number becomes the exit code, where 0 means that each step
    // passed.
    EXPECT_EXIT(std::_Exit(RunRefusedForwardBufferCheck()), ::testing::ExitedWithCode(0), "");
}

TEST(ForwardLights, ProbeLitRenderersTakeTheirProbesSHAndOcclusion)
{
    ForwardLightsScene scene({kLightDirectional, kLightPoint, kLightPoint});
    scene.lights.m_HasMainLight = true;
    // Each light names the probe channel that holds its occlusion. The main light uses channel 1
    // and the first point light channel 0, crossed on purpose so that reading by list position
    // would give the wrong values.
    scene.lights.m_Lights[0].probeOcclusionLightIndex = 1;
    scene.lights.m_Lights[1].probeOcclusionLightIndex = 0;
    scene.lights.m_Lights[2].probeOcclusionLightIndex = -1; // not baked: fully lit
    ForwardLightsRenderer renderer;
    renderer.lightProbeUsage = 1;
    renderer.probeSH.SetZero();
    renderer.probeSH.AddAmbient(0.25f, 0.5f, 0.75f);
    renderer.probeOcclusion[0] = 0.8f;
    renderer.probeOcclusion[1] = 0.1f;
    ForwardLightsSettings settings;
    settings.ambientSH.SetZero();
    settings.ambientSH.AddAmbient(9.0f, 9.0f, 9.0f); // not used for a renderer lit by probes
    const std::vector<LightListEntry> list = {{0, 3.0f}, {1, 2.0f}, {2, 1.0f}};
    struct Case
    {
        uint8_t flags;
        float offset;
        float wantMain, wantFirst, wantSecond;
        float wantRedConstant;
    };
    // The wanted constants are read from the same SH inputs, so the scaling inside AddAmbient need
    // not be repeated here.
    SphericalHarmonicsL2 probeOnly = renderer.probeSH, ambientOnly = settings.ambientSH;
    // With flags 0 the ambient SH is used and every light counts as fully lit. Flag 8 takes the
    // probe values as they are: 0.1 for the main light, 0.8 for the first. Flag 16 with offset 0.5
    // gives 0.1 + 0.5 = 0.6 and 0.8 + 0.5 = 1.3, cut to 1. The light without a channel stays at 1
    // throughout.
    const Case cases[] = {
        {0, 0.0f, 1.0f, 1.0f, 1.0f, ambientOnly.Get(0, 0)},
        {8, 0.0f, 0.1f, 0.8f, 1.0f, probeOnly.Get(0, 0)},
        {16, 0.5f, 0.6f, 1.0f, 1.0f, probeOnly.Get(0, 0)}, // clamped at 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.flags));
        settings.flags = c.flags;
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        const size_t at = BuildForwardLightsBlock(buffer, list.data(), int(list.size()), scene.lights, renderer, false, settings, c.offset);
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + at);
        ASSERT_EQ(block.mainLight, &scene.lights.m_Lights[0]);
        // The main light is kept out of the additional lights, so three entries in the list leave
        // two.
        ASSERT_EQ(block.additionalLightCount, 2);
        EXPECT_FLOAT_EQ(block.mainLightOcclusion, c.wantMain);
        EXPECT_FLOAT_EQ(block.GetOcclusion()[0], c.wantFirst);
        EXPECT_FLOAT_EQ(block.GetOcclusion()[1], c.wantSecond);
        EXPECT_FLOAT_EQ(block.sh.Get(0, 0), c.wantRedConstant);
    }
}

TEST(ForwardLights, AttenuationCurveAndImportanceBias)
{
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    // 1 / (1 + 25 * 0.5) = 1 / 13.5. At 1 the same formula would give 1 / 26, yet the curve must
    // be 0 there, so its end is brought down to zero.
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.5f), 1.0f / 13.5f);
    EXPECT_NEAR(LightAttenuationCurve(1.0f), 0.0f, 1e-7f);
    EXPECT_EQ(LightAttenuationCurve(1.5f), 0.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(0), 0.0f);
    // The bias equals the importance gap at which blending stops, so raising or lowering a light
    // by its mode also moves it clear of the lights without a bias.
    EXPECT_EQ(GetRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(GetRenderModeImportanceBias(2), -1000.0f);
    const float d2[4] = {0, 1, 4, 100}, r2[4] = {25, 25, 25, 25};
    float out[4];
    LightAttenuationFactor4(d2, r2, out);
    EXPECT_EQ(out[0], 1.0f);
    // At a squared distance of 100 against a squared range of 25 the result is still 1 / 101. This
    // form is not cut to zero beyond the range, unlike the curve above.
    EXPECT_FLOAT_EQ(out[3], 1.0f / 101.0f);
}

TEST(ForwardLights, VertexLightValuesOfASpotLight)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    ShaderLightData spot;
    spot.type = kLightSpot;
    spot.spotAngle = 90.0f;
    spot.range = 4.0f;
    // 25 / range², with range 4. The set-up has to hand back the squared range, 16, in atten.w.
    spot.attenuation = 25.0f / 16.0f;
    spot.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    spot.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    Matrix4x4f view;
    view.SetIdentity();
    SetupVertexLights(device, view, 1, &spot);
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_LightAtten0", index));
    const BuiltinShaderVector atten = device.GetBuiltinParamValues().GetVectorParam(index);
    EXPECT_FLOAT_EQ(atten.x, 0.70710677f);
    // The cone's half angle is 45 degrees and its quarter angle 22.5. The cosines are 0.7071 and
    // 0.9239, so y is 1 / 0.2168, about 4.61, the factor that spreads the falloff between the two
    // angles from 0 to 1.
    EXPECT_NEAR(atten.y, 1.0f / (std::cos(22.5f * 3.14159265f / 180.0f) - std::cos(45.0f * 3.14159265f / 180.0f)), 1e-4f);
    EXPECT_FLOAT_EQ(atten.w, 16.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_SpotDirection0", index));
    // The direction is stored reversed, pointing back towards the light: +z comes out as -z under
    // an identity view.
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).z, -1.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_VertexLightParams", index));
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).x, 1.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("ondrel_LightPosition1", index));
    // One light was passed, so slot 1 must hold its default and not stale data.
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(index).z, 1.0f) << "unused slots";
}

// The nine coefficients of a directional light against a numeric projection of its clamped
// cosine lobe over a sphere grid. The record keeps each projection times its basis constant and
// 16/17: the form the shader evaluates with its plain polynomials.
TEST(ForwardLights, DirectionalLightSHMatchesANumericCosineLobeProjection)
{
    ForwardLightsScene scene({kLightDirectional});
    SharedLightData& d = *scene.records[0];
    const Vector3f forward = Normalize(Vector3f(0.3f, -0.8f, 0.52f));
    d.m_LocalToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 1, 0), forward); // only the z axis is read
    d.m_FinalColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    AddLightToSH(Vector3f(0, 0, 0), Vector3f(1, 1, 1), scene.lights.m_Lights[0], sh, 1.0f);

    // The light shines along `forward`, so a surface is lit from the opposite direction.
    const Vector3f toLight = -forward;
    // In the order of the terms of `polynomial` below and of the second index of sh.Get; all three
    // have to change together.
    const double basisConstant[9] = {0.282095, 0.488603, 0.488603, 0.488603, 1.092548, 1.092548, 0.315392, 1.092548, 0.546274};
    auto polynomial = [](int k, double x, double y, double z) {
        const double p[9] = {1, y, z, x, x * y, y * z, 3 * z * z - 1, x * z, x * x - y * y};
        return p[k];
    };
    double projection[9] = {};
    const int rings = 400, segments = 800;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < rings; ++i)
    {
        // Samples sit in the middle of their cells, which keeps them off the poles and makes the
        // sum converge faster than samples at the edges.
        const double theta = (i + 0.5) * pi / rings;
        for (int j = 0; j < segments; ++j)
        {
            const double phi = (j + 0.5) * 2 * pi / segments;
            const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = std::cos(theta);
            // The half of the sphere facing away from the light adds nothing; without the clamp it
            // would add negative light.
            const double lobe = std::max(0.0, x * toLight.x + y * toLight.y + z * toLight.z);
            // Cells shrink towards the poles by sin(theta). Without that factor the poles would
            // weigh too much and the areas would not add up to 4 * pi.
            const double area = std::sin(theta) * (pi / rings) * (2 * pi / segments);
            for (int k = 0; k < 9; ++k)
                projection[k] += lobe * basisConstant[k] * polynomial(k, x, y, z) * area;
        }
    }
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    // For k = 0 the lobe integrates to pi, so 0.282095² * pi = 0.25, and 16 / 17 of it is 0.2353
    // for red; green gets half of that and blue a quarter. The tolerance covers the error of the
    // grid.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(sh.Get(c, k), projection[k] * basisConstant[k] * 16.0 / 17.0 * colour[c], 1e-3) << c << " " << k;
}

// A pass context with the names it needs, and the set-up's built-in values read back.
class ForwardLightsPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Another test may have left a registry in place. The fixture makes one only if there is
        // none, and m_MadeNames lets TearDown remove just what was made here.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        InitBuiltinShaderParamNames();
    }
    void TearDown() override
    {
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }
    Vector4f Vector(const char* name) const
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        // EXPECT_TRUE does not end the function when the name is missing. The fallback to slot 0
        // keeps the index valid, and the test still fails.
        const BuiltinShaderVector v = device.GetBuiltinParamValues().GetVectorParam(index < 0 ? 0 : index);
        return Vector4f(v.x, v.y, v.z, v.w);
    }
    Matrix4x4f WorldToLight() const
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam("ondrel_WorldToLight", index));
        return device.GetBuiltinParamValues().GetMatrixParam(index < 0 ? 0 : index);
    }
    // The id bound to "_LightTexture0"; 0 when nothing is.
    uint32_t LightTexture() const
    {
        FastTexturePropertyName name;
        name.Init("_LightTexture0");
        const int offset = pass.properties.FindTexturePropertyOffset(name.name);
        // A negative offset means that the property is not set at all, so it is tested before the
        // value is read.
        return offset < 0 ? 0u : pass.properties.GetTextureValue(offset).texID.m_ID;
    }
    // The ID is the only thing that tells one binding from another here, so each call site uses a
    // different number to show which one was picked.
    static TextureBindingInfo Binding(int id)
    {
        TextureBindingInfo b;
        b.textureID = id;
        b.dimension = 2;
        return b;
    }
    RecordingGfxDevice device;
    ShaderPassContext pass{kMemTempAlloc};
    bool m_MadeNames = false;
};

void ExpectVector(const Vector4f& got, const Vector4f& want)
{
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
    EXPECT_FLOAT_EQ(got.w, want.w);
}

TEST_F(ForwardLightsPassTest, BaseLightsWriteTheMainLightAndFourVertexLights)
{
    ForwardLightsScene scene({kLightDirectional, kLightPoint, kLightPoint});
    scene.lights.m_HasMainLight = true;
    const Vector3f forward = Normalize(Vector3f(0.0f, -1.0f, 1.0f));
    scene.records[0]->m_LocalToWorld.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 1, 0), forward);
    scene.records[0]->m_ShaderData.color = ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f);
    const Vector3f positions[2] = {Vector3f(1, 2, 3), Vector3f(-4, 5, -6)};
    for (int i = 0; i < 2; ++i)
    {
        SharedLightData& d = *scene.records[1 + i];
        // Ranges 5 and 10, which give the attenuations 25 / 25 = 1 and 25 / 100 = 0.25 expected
        // below.
        d.m_Range = 5.0f * (i + 1);
        d.m_ShaderData.position = Vector4f(positions[i].x, positions[i].y, positions[i].z, 1.0f);
        d.m_ShaderData.color = ColorRGBAf(0.5f * (i + 1), 0.25f, 0.0f, 1.0f);
    }
    ForwardLightsSettings settings;
    settings.pixelLightCount = 0; // both point lights go per vertex
    settings.ambientSH.SetZero();
    const std::vector<LightListEntry> list = {{0, 10.0f}, {1, 5.0f}, {2, 3.0f}};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const BlockView view = Build(buffer, list, scene.lights, settings);
    ASSERT_EQ(view.block->mainLight, &scene.lights.m_Lights[0]);
    ASSERT_EQ(view.block->vertexLightCount, 2);

    SetupForwardBaseLights(device, *view.block, pass, Binding(7), Binding(8));
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordVertexLightOn));
    // Positions are stored by axis: one vector holds the x of up to four lights, another the z.
    // Slots past the second light read 0 for the position, 1 for the attenuation and black for the
    // colour.
    ExpectVector(Vector("ondrel_4LightPosX0"), Vector4f(1, -4, 0, 0));
    ExpectVector(Vector("ondrel_4LightPosZ0"), Vector4f(3, -6, 0, 0));
    ExpectVector(Vector("ondrel_4LightAtten0"), Vector4f(1.0f, 0.25f, 1, 1));
    ExpectVector(Vector("ondrel_LightColor1"), Vector4f(1.0f, 0.25f, 0, 1));
    ExpectVector(Vector("ondrel_LightColor2"), Vector4f(0, 0, 0, 0));
    // The direction towards the light, so the forward axis is negated, and w = 0 marks it as a
    // direction. Lights with a place get w = 1.
    ExpectVector(Vector("_WorldSpaceLightPos0"), Vector4f(-forward.x, -forward.y, -forward.z, 0));
    ExpectVector(Vector("_LightColor0"), Vector4f(1.0f, 0.9f, 0.8f, 1.0f));
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordDirectional));
    EXPECT_EQ(LightTexture(), 0u) << "a directional light without a cookie binds nothing";

    // An empty block: no main light, no vertex lights.
    dynamic_array<uint8_t> emptyBuffer(kMemTempAlloc);
    ForwardLightsScene none({});
    // A buffer of its own, because `view.block` still points into the first one.
    const BlockView empty = Build(emptyBuffer, {}, none.lights, settings);
    // Runs on the device and pass that the first call filled, so the keyword and the main light's
    // values have to be reset here and not merely left unset.
    SetupForwardBaseLights(device, *empty.block, pass, Binding(7), Binding(8));
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordVertexLightOn));
    ExpectVector(Vector("_WorldSpaceLightPos0"), Vector4f(0, 0, 0, 0));
    ExpectVector(Vector("_LightColor0"), Vector4f(0, 0, 0, 0));
}

TEST_F(ForwardLightsPassTest, AddLightKeywordTextureAndWorldToLightPerType)
{
    struct Case
    {
        const char* what;
        int type;
        bool cookie;
        int keyword; // -1: none
        // The ID of the binding expected for the case: 9 is passed as the cookie, 7 as the plain
        // spot texture and 8 as the plain point texture.
        uint32_t texture;
        float positionW;
    };
    const Case cases[] = {
        {"spot", kLightSpot, false, kKeywordSpot, 7, 1.0f},
        {"spot with cookie", kLightSpot, true, kKeywordSpot, 9, 1.0f},
        {"point", kLightPoint, false, kKeywordPoint, 8, 1.0f},
        {"point with cookie", kLightPoint, true, kKeywordPointCookie, 9, 1.0f},
        {"directional with cookie", kLightDirectional, true, kKeywordDirectionalCookie, 9, 0.0f},
        {"area", kLightArea, false, -1, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderPassContext fresh(kMemTempAlloc);
        fresh.keywords.Enable(kKeywordDirectional); // left from an earlier pass
        ForwardLightsScene scene({c.type});
        SharedLightData& d = *scene.records[0];
        // Set on the record, since SetupForwardAddLight is given the record and not the scene's
        // entry.
        d.m_HasCookie = c.cookie;
        d.m_Range = 4.0f;
        d.m_CookieSize = 5.0f;
        d.m_CotanHalfSpotAngle = 1.0f; // 90 degrees
        // The two matrices are set by hand as inverses of each other, a light at x = 2.
        d.m_LocalToWorld.SetTranslate(Vector3f(2, 0, 0));
        d.m_WorldToLocal.SetTranslate(Vector3f(-2, 0, 0));
        d.m_ShaderData.color = ColorRGBAf(1, 1, 1, 1);
        int index = -1;
        ASSERT_TRUE(FindBuiltinMatrixParam("ondrel_WorldToLight", index));
        // The device lives through all the cases, so the matrix is reset to identity. The area
        // light's check for "not written" rests on this.
        device.GetBuiltinParamValues().GetWritableMatrixParam(index).SetIdentity();

        // Gives the pass a keyword set with just the leftover keyword on. Each case must turn that
        // off itself.
        std::swap(pass.keywords, fresh.keywords);
        // Drops the texture bound by the previous case, which would otherwise be found when the
        // area light binds none.
        pass.properties.Clear(false);
        SetupForwardAddLight(device, d, pass, Binding(9), Binding(7), Binding(8), 0.5f);
        for (int k : {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
            EXPECT_EQ(pass.keywords.IsEnabled(k), k == c.keyword) << k;
        EXPECT_EQ(LightTexture(), c.texture);
        EXPECT_EQ(Vector("_WorldSpaceLightPos0").w, c.positionW);
        // White times the factor 0.5 passed above; alpha is scaled along with the colour.
        ExpectVector(Vector("_LightColor0"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        const Matrix4x4f m = WorldToLight();
        if (c.type == kLightPoint)
        {
            // World space is scaled by 1 / range = 0.25, so the light's offset of -2 becomes -0.5.
            EXPECT_FLOAT_EQ(m.Get(0, 0), 0.25f);
            EXPECT_FLOAT_EQ(m.Get(0, 3), -0.5f);
        }
        else if (c.type == kLightSpot)
        {
            // The last row makes w depend on z alone, here z / 2, so dividing by w narrows the
            // cone to the texture. The zero at (3, 3) leaves no constant part.
            EXPECT_FLOAT_EQ(m.Get(3, 2), 2.0f * 0.25f);
            EXPECT_EQ(m.Get(3, 3), 0.0f);
        }
        else if (c.type == kLightDirectional)
        {
            // Scaled by 1 / cookie size = 0.2 and moved by half a texture, so that the light's
            // axis falls on the centre: 0.5 - 2 * 0.2 = 0.1. The zero at (2, 2) drops the depth,
            // since the cookie repeats unchanged along the light.
            EXPECT_FLOAT_EQ(m.Get(0, 0), 0.2f);
            EXPECT_FLOAT_EQ(m.Get(0, 3), 0.5f - 0.4f);
            EXPECT_EQ(m.Get(2, 2), 0.0f);
        }
        else
            EXPECT_EQ(m.Get(0, 0), 1.0f) << "not written";
    }
}

TEST_F(ForwardLightsPassTest, VertexLitLightsTakeFadeAndViewSpace)
{
    ForwardLightsScene scene({kLightPoint, kLightSpot});
    for (int i = 0; i < 2; ++i)
    {
        SharedLightData& d = *scene.records[i];
        // This path reads the type from the shader data, so it is copied there from the record.
        d.m_ShaderData.type = d.m_Type;
        d.m_ShaderData.color = ColorRGBAf(0.8f, 0.4f, 0.2f, 0.5f);
        d.m_ShaderData.position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
        d.m_ShaderData.spotAngle = 60.0f;
        // The fade belongs to the scene's entry and not to the record, so the set-up has to reach
        // it through the block's light pointers.
        scene.lights.m_Lights[i].fade = i == 0 ? 0.5f : 1.0f;
    }
    ForwardLightsSettings settings;
    settings.flags = kForwardVertexLitMode;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const BlockView view = Build(buffer, {{0, 2.0f}, {1, 1.0f}}, scene.lights, settings);
    ASSERT_EQ(view.block->vertexLightCount, 2);
    // The view moves everything by -1 on x.
    device.GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatView).SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f));
    SetupVertexLitLights(device, *view.block, pass.keywords);
    // Colour times fade: 0.8 * 0.5 = 0.4. Alpha comes out as 1 although the record holds 0.5, so
    // it is not scaled here, unlike in the add-light pass.
    ExpectVector(Vector("ondrel_LightColor0"), Vector4f(0.4f, 0.2f, 0.1f, 1.0f));
    ExpectVector(Vector("ondrel_LightColor1"), Vector4f(0.8f, 0.4f, 0.2f, 1.0f));
    // World x = 1 moved by -1 gives 0, which shows that the view matrix was applied.
    ExpectVector(Vector("ondrel_LightPosition0"), Vector4f(0.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(Vector("ondrel_VertexLightParams").x, 2.0f);
    EXPECT_TRUE(pass.keywords.IsEnabled(kKeywordSpot)) << "a spot light among them";
    EXPECT_FALSE(pass.keywords.IsEnabled(kKeywordPoint));
}

TEST_F(ForwardLightsPassTest, ScissorFromTheLightRectangle)
{
    // Fractions of the viewport. The second rectangle is empty, so using it by mistake would give
    // a scissor of zero size.
    const Rectf rects[2] = {Rectf{0.25f, 0.5f, 0.5f, 0.25f}, Rectf{0, 0, 0, 0}};
    SetLightScissorRect(device, rects, false, RectInt{10, 20, 200, 100}, true, 200, 0);
    const RectInt r = device.GetScissorRect();
    // x is 10 + 0.25 * 200 = 60 and y is 20 + 0.5 * 100 = 70. The size is 0.5 * 200 = 100 by 0.25
    // * 100 = 25, without the viewport's origin.
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.y, 70);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 25);
    EXPECT_TRUE(device.IsScissorEnabled());
    ToggleLightScissor(device, false, r);
    EXPECT_FALSE(device.IsScissorEnabled());
}
} // namespace
