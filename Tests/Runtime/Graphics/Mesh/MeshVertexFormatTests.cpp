// Interned vertex formats: ids and identity, the declaration key, the channel descriptions handed
// to the device (default streams, texture-coordinate fallback, extra formats), the lock-free cache
// under concurrent readers, the static handles, the mesh buffer update rule and default streams.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Player/EndOfFrameCallbacks.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/DeclarationRecordingDevice.h"

namespace
{
// Builds a layout from pairs of channel number and description. Channels not listed keep their
// default state, and if a number is given twice the later pair wins.
ChannelInfoArray Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    ChannelInfoArray layout;
    for (const auto& c : channels)
        layout[c.first] = c.second;
    return layout;
}

// Stream 0, offset 0, three floats. That is 12 bytes, which is why the next channel in the same
// stream starts at offset 12 in the layouts below.
const ChannelInfo kPosition{0, 0, kVertexFormatFloat, 3};

// The device answers declarations and reports the default-channel mask both backends report.
class MeshVertexFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedDefaults = GetGraphicsCaps().defaultVertexChannels;
        // The bits 1, 2 and 7: normal, colour and tangent. Only these can be supplied by a default
        // stream, and the expected keys and descriptions below depend on this value.
        GetGraphicsCaps().defaultVertexChannels = 0x86;
        m_Previous = SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The global device is put back before m_Device is destroyed with the fixture, so no later
        // test is left with a pointer to it.
        SetGfxDevice(m_Previous);
        GetGraphicsCaps().defaultVertexChannels = m_SavedDefaults;
    }

    DeclarationRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    // The caps are shared by the whole process, so their old value is kept here and restored after
    // each test.
    int32_t m_SavedDefaults = 0;
};
} // namespace

TEST_F(MeshVertexFormatTest, TheManagerInternsLayoutsWithIdsInCreationOrder)
{
    // A new manager for each test keeps the ids predictable: the first layout gets id 1.
    MeshVertexFormatManager manager;
    const ChannelInfoArray a = Layout({{0, kPosition}});
    ChannelInfoArray b = a;
    b[0].offset = 4; // one byte differs
    MeshVertexFormat* first = manager.GetMeshVertexFormat(a);
    MeshVertexFormat* second = manager.GetMeshVertexFormat(b);
    EXPECT_EQ(first->GetID(), 1);
    EXPECT_EQ(second->GetID(), 2);
    EXPECT_EQ(manager.GetMeshVertexFormat(a), first) << "the same layout, the same format";
    // Id 3 also shows that the repeated lookup above used up no id. The same description on
    // another channel counts as a different layout.
    EXPECT_EQ(manager.GetMeshVertexFormat(Layout({{1, kPosition}}))->GetID(), 3);
    EXPECT_EQ(first->GetAvailableChannels(), 0x01u);
    EXPECT_EQ(first->GetCacheBucketCount(), 32u);
}

TEST_F(MeshVertexFormatTest, TheKeyHoldsTheRestrictedMaskTheFlagAndTheExtraFormatsId)
{
    MeshVertexFormatManager manager;
    // The three formats are requested in this order because their ids, 1, 2 and 3, appear in the
    // expected keys.
    MeshVertexFormat* format = manager.GetMeshVertexFormat(Layout({{0, kPosition}, {2, {0, 12, kVertexFormatColor, 4}}}));
    MeshVertexFormat* extra = manager.GetMeshVertexFormat(Layout({{1, {0, 0, kVertexFormatFloat, 3}}}));
    MeshVertexFormat* other = manager.GetMeshVertexFormat(Layout({{7, {0, 0, kVertexFormatFloat, 4}}}));
    struct Case
    {
        ShaderChannelMask requested;
        const MeshVertexFormat* extra;
        bool floatDefaults;
        VertexDeclarationKey key;
    };
    // The key keeps the mask in its low bits, the float-default flag at bit 24 and the extra
    // format's id from bit 32. For the third row, 0x1101 is cut by 0x05 | 0x86 | 0x78 = 0xFF,
    // which leaves 0x01; an extra format with id 2 adds 2 << 32.
    const Case cases[] = {
        {0x05, nullptr, false, 0x05},
        {0x0D, nullptr, false, 0x0D},             // texture coordinates always pass
        {0x01 | 0x100 | 0x1000, nullptr, false, 0x01}, // bits outside available | 0x86 | 0x78 drop
        {0x87, nullptr, false, 0x87},             // defaults the device supplies pass
        {0x05, nullptr, true, 0x05 | (1ull << 24)},
        {0x05, extra, false, 0x05 | (2ull << 32)},
        {0x05, other, false, 0x05 | (3ull << 32)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format->MakeDeclarationKey(c.requested, c.extra, c.floatDefaults), c.key) << std::hex << c.requested;
}

TEST_F(MeshVertexFormatTest, TheDeviceGetsTheChannelDescriptionOfTheRequest)
{
    MeshVertexFormatManager manager;
    const ChannelInfo uv0{0, 12, kVertexFormatFloat, 2};
    const ChannelInfo uv1{0, 12, kVertexFormatFloat, 2};
    MeshVertexFormat* positionsAndUv0 = manager.GetMeshVertexFormat(Layout({{0, kPosition}, {3, uv0}}));
    MeshVertexFormat* positionsAndUv1 = manager.GetMeshVertexFormat(Layout({{0, kPosition}, {4, uv1}}));
    MeshVertexFormat* normalsOnly = manager.GetMeshVertexFormat(Layout({{1, {0, 0, kVertexFormatFloat, 3}}}));
    // The texture coordinate has stream 1 to itself, so the mesh occupies two streams and the
    // default stream has to become number 2.
    MeshVertexFormat* split = manager.GetMeshVertexFormat(Layout({{0, kPosition}, {3, {1, 0, kVertexFormatFloat, 2}}}));
    struct Case
    {
        const char* what;
        MeshVertexFormat* format;
        ShaderChannelMask requested;
        const MeshVertexFormat* extra;
        bool floatDefaults;
        ChannelInfoArray expected;
    };
    // Each row needs its own combination of format, mask, extra format and flag. A repeated one
    // would be answered from the cache, and the check for one new request below would fail. In the
    // byte default stream the normal lies at 0, the tangent at 4 and the colour at 8. A missing
    // texture coordinate is taken from a lower channel, never a higher one, so channel 4 can read
    // channel 3 but not the reverse.
    const Case cases[] = {
        {"a missing normal reads the default stream's bytes", positionsAndUv0, 0x0B, nullptr, false,
            Layout({{0, kPosition}, {1, {1, 0, kVertexFormatColor, 4}}, {3, uv0}})},
        {"with float defaults: three floats", positionsAndUv0, 0x0B, nullptr, true,
            Layout({{0, kPosition}, {1, {1, 0, kVertexFormatFloat, 3}}, {3, uv0}})},
        {"normal, colour and tangent share the byte stream", positionsAndUv0, 0x87, nullptr, false,
            Layout({{0, kPosition}, {1, {1, 0, kVertexFormatColor, 4}}, {2, {1, 8, kVertexFormatColor, 4}}, {7, {1, 4, kVertexFormatColor, 4}}})},
        {"float normals and tangents take a stream of their own after the colour's", positionsAndUv0, 0x87, nullptr, true,
            Layout({{0, kPosition}, {1, {1, 0, kVertexFormatFloat, 3}}, {2, {2, 8, kVertexFormatColor, 4}}, {7, {1, 12, kVertexFormatFloat, 4}}})},
        {"uv1 reads uv0", positionsAndUv0, 0x18, nullptr, false, Layout({{3, uv0}, {4, uv0}})},
        {"nothing lower than uv0", positionsAndUv1, 0x08, nullptr, false, Layout({})},
        {"no position and no default for it", normalsOnly, 0x03, nullptr, false, Layout({{1, {0, 0, kVertexFormatFloat, 3}}})},
        {"the default stream follows the mesh's two", split, 0x03, nullptr, false,
            Layout({{0, kPosition}, {1, {2, 0, kVertexFormatColor, 4}}})},
        {"an extra format's streams follow the mesh's", positionsAndUv0, 0x03, normalsOnly, false,
            Layout({{0, kPosition}, {1, {1, 0, kVertexFormatFloat, 3}}})},
    };
    for (const Case& c : cases)
    {
        // The request count before the call is also the index of the request the call should make,
        // so it selects both the expected token and the recorded description.
        const size_t before = m_Device.GetRequestCount();
        void* declaration = c.format->GetVertexDeclaration(c.requested, c.extra, c.floatDefaults);
        ASSERT_EQ(m_Device.GetRequestCount(), before + 1) << c.what;
        EXPECT_EQ(declaration, DeclarationRecordingDevice::TokenFor(before)) << c.what;
        EXPECT_EQ(m_Device.GetRequest(before), c.expected) << c.what;
        // Asked again: the cache answers.
        EXPECT_EQ(c.format->GetVertexDeclaration(c.requested, c.extra, c.floatDefaults), declaration) << c.what;
        EXPECT_EQ(m_Device.GetRequestCount(), before + 1) << c.what;
    }
    // The mask is the same, but one declaration reads the normal from the default stream and the
    // other from the extra format. Without the extra format's id in the key they would share an
    // entry.
    EXPECT_NE(positionsAndUv0->GetVertexDeclaration(0x03, nullptr, false), positionsAndUv0->GetVertexDeclaration(0x03, normalsOnly, false))
        << "with and without an extra format: two entries";
}

// Eight readers look up cached declarations a million times each while a writer adds entries,
// growing the table twice and retiring the old ones; a retired table goes at the second frame end.
TEST_F(MeshVertexFormatTest, ReadersNeverMissWhileAWriterGrowsTheCache)
{
    // Lives outside the inner scope, so the final check runs after the format and the queue have
    // been destroyed.
    LabelAllocationCounter labels(kMemGfxDevice);
    {
        // Declared before the format and therefore destroyed after it, so the queue pointer handed
        // to the format stays valid for the format's whole life.
        EndOfFrameCallbackQueue frames;
        // Built without a manager so that it can take this test's own queue, which lets the test
        // decide when a frame ends.
        MeshVertexFormat format(1, Layout({{0, kPosition}, {1, {0, 12, kVertexFormatFloat, 3}}, {2, {0, 24, kVertexFormatColor, 4}},
                                             {3, {0, 28, kVertexFormatFloat, 2}}, {7, {0, 36, kVertexFormatFloat, 4}}}),
            &frames);
        constexpr ShaderChannelMask kStable = 16;
        // Filled before the threads start and not written afterwards, so the readers can compare
        // against it without a lock.
        void* expected[kStable];
        for (ShaderChannelMask m = 0; m < kStable; ++m)
            expected[m] = format.GetVertexDeclaration(0x80 | m, nullptr, false);
        constexpr int kReaders = 8;
        constexpr uint64_t kLookups = 1000000;
        // The writer ends a frame only after each reader has reported the current number. Starting
        // at 1, with the readers at 0, makes it wait for a first report from each of them.
        std::atomic<uint32_t> frame{1};
        std::atomic<uint32_t> readerFrame[kReaders];
        for (std::atomic<uint32_t>& f : readerFrame)
            f.store(0);
        std::atomic<uint64_t> wrong{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r)
            readers.emplace_back([&, r] {
                uint64_t bad = 0;
                for (uint64_t i = 0; i < kLookups; ++i)
                {
                    // Reported between two lookups, when the reader is not inside any table. The
                    // release store here pairs with the writer's acquire load, so the writer sees
                    // those lookups as finished before it ends the frame.
                    if ((i & 255) == 0)
                        readerFrame[r].store(frame.load(std::memory_order_acquire), std::memory_order_release);
                    // The reader's number shifts its starting point, so the threads tend to read
                    // different entries at the same moment.
                    const ShaderChannelMask m = ShaderChannelMask((i + uint64_t(r)) % kStable);
                    if (format.GetVertexDeclaration(0x80 | m, nullptr, false) != expected[m])
                        ++bad;
                }
                // Misses are counted locally and added once, so the readers do not contend for a
                // shared counter during the lookups.
                wrong.fetch_add(bad);
                // The highest value satisfies any later wait. Without it the writer would spin
                // forever on a reader that has finished.
                readerFrame[r].store(UINT32_MAX, std::memory_order_release);
            });
        // The writer: 32 more masks and the float-default variants of all, a frame end after every 16.
        const size_t beforeGrowth = format.GetCacheBucketCount();
        int added = 0;
        // The first pass adds masks 16 to 47, which is 32 entries; the second adds 0 to 47 with
        // the flag set, 48 more. That makes 80 entries and five frame ends.
        for (int flag = 0; flag < 2; ++flag)
            for (ShaderChannelMask m = flag == 0 ? kStable : 0; m < 0x30; ++m)
            {
                format.GetVertexDeclaration(0x80 | m, nullptr, flag != 0);
                if (++added % 16 == 0)
                {
                    const uint32_t current = frame.load();
                    for (std::atomic<uint32_t>& f : readerFrame)
                        while (f.load(std::memory_order_acquire) < current)
                            std::this_thread::yield();
                    // Runs only after the wait above, because a frame end may free a retired table
                    // that a reader could still be walking. The number is raised afterwards, so
                    // the next wait asks for new reports.
                    frames.Run();
                    frame.store(current + 1, std::memory_order_release);
                }
            }
        for (std::thread& t : readers)
            t.join();
        EXPECT_EQ(wrong.load(), 0u);
        EXPECT_GT(format.GetCacheBucketCount(), beforeGrowth);
        // The 16 stable entries and the 80 added make 96. The readers add none, since their masks
        // were cached beforehand.
        EXPECT_EQ(format.GetCachedDeclarationCount(), uint32_t(kStable + added));

        // One more growth: the retired table lives through one frame end and goes at the second.
        frames.Run();
        // After two frame ends no table from the earlier growth remains, so the count taken next
        // holds only what the format still uses.
        frames.Run();
        const int before = labels.Live();
        const uint32_t buckets = format.GetCacheBucketCount();
        // The flagged masks from 0x30 on are not cached yet, so each call adds an entry. The loop
        // stops at the first growth, leaving exactly one retired table to follow.
        for (ShaderChannelMask m = 0x30; format.GetCacheBucketCount() == buckets && m < 0x80; ++m)
            format.GetVertexDeclaration(0x80 | m, nullptr, true);
        ASSERT_GT(format.GetCacheBucketCount(), buckets);
        EXPECT_GT(labels.Live(), before) << "the new table beside the retired one";
        frames.Run();
        EXPECT_GT(labels.Live(), before) << "the retired table outlives the first frame end";
        frames.Run();
        // The new table has more buckets, yet the figure returns to its earlier value, so it goes
        // by blocks and not by bytes.
        EXPECT_EQ(labels.Live(), before) << "and goes at the second";
    }
    EXPECT_EQ(labels.Live(), 0);
}

TEST_F(MeshVertexFormatTest, StaticHandlesResolveAtGraphicsStartAndAFullTableIsReported)
{
    StaticVertexFormatTable table;
    MeshVertexFormatManager manager;
    // Each handle is registered with the table when it is constructed, and the table later
    // resolves it. The unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<StaticVertexFormat>> handles;
    // One handle more than the table holds. The first has mask 0x0D; the others follow 0x01 | (i
    // << 1), so i = 1 gives 0x03. The last, at index 20, is the one refused.
    for (int i = 0; i < StaticVertexFormatTable::kCapacity + 1; ++i)
        handles.push_back(std::make_unique<StaticVertexFormat>(i == 0 ? 0x0Du : ShaderChannelMask(0x01 | (i << 1)), table));
    EXPECT_EQ(table.GetCount(), 20);
    EXPECT_EQ(table.GetRefusedCount(), 1);
    EXPECT_EQ(handles[0]->GetVertexFormat(), nullptr) << "null before graphics start";
    LogCapture log;
    // The overflow is logged here, not when the handle is refused, so the capture only has to be
    // open by this call.
    table.InitializeAll(manager);
    EXPECT_EQ(log.Count("StaticVertexFormat table full (20)"), 1u);
    ASSERT_NE(handles[0]->GetVertexFormat(), nullptr);
    // The mask 0x0D is 1 + 4 + 8. Its channels are packed into stream 0 in channel order: position
    // at 0, colour at 12 and, four bytes later, the texture coordinate at 16.
    EXPECT_EQ(handles[0]->GetVertexFormat()->GetLayout(),
        Layout({{0, kPosition}, {2, {0, 12, kVertexFormatColor, 4}}, {3, {0, 16, kVertexFormatFloat, 2}}}));
    EXPECT_EQ(handles[20]->GetVertexFormat(), nullptr) << "the refused handle stays unresolved";
    table.CleanupAll();
    EXPECT_EQ(handles[0]->GetVertexFormat(), nullptr);

    // The sprite drawing's pick among its four handles (0x0D, 0x0F, 0x8D, 0x8F).
    const std::pair<ShaderChannelMask, int> picks[] = {{0x8B, 3}, {0x8D, 2}, {0x0D, 0}, {0x0F, 1}, {0x79, 0}};
    // The normal bit (0x02) adds 1 to the index and the tangent bit (0x80) adds 2; other bits do
    // not count. So 0x8B gives 3, and 0x79, which has neither, gives 0.
    for (const auto& p : picks)
        EXPECT_EQ(SelectNormalTangentVariant(p.first), p.second) << std::hex << p.first;
}

TEST_F(MeshVertexFormatTest, MeshBuffersUpdateInPlaceOnlyForAnEqualDynamicDescription)
{
    struct Case
    {
        int32_t usage;
        uint64_t newSize;
        bool inPlace;
    };
    // An update in place needs an unchanged size and a usage other than static. The first row
    // fails on usage, the last on size.
    const Case cases[] = {{kGfxBufferUsageStatic, 12, false}, {kGfxBufferUsageDynamic, 12, true}, {kGfxBufferUsageStream, 12, true},
        {kGfxBufferUsageDynamic, 24, false}};
    // Twelve 16-bit indices are 24 bytes, enough for the largest size in the table.
    const uint16_t indices[12] = {};
    for (const Case& c : cases)
    {
        MeshBuffers buffers(kMemDefault);
        GfxBufferDesc desc;
        desc.size = 12;
        desc.target = kGfxBufferTargetIndex;
        desc.usage = c.usage;
        desc.stride = 2;
        buffers.UpdateIndexBuffer(desc, indices);
        GfxBuffer* first = buffers.indexBuffer;
        ASSERT_NE(first, nullptr);
        // Forgets the first creation, so the counts below belong to the second update alone.
        m_Device.ClearCalls();
        desc.size = c.newSize;
        buffers.UpdateIndexBuffer(desc, indices);
        EXPECT_EQ(m_Device.Count(kGfxSlotUpdateBuffer), c.inPlace ? 1u : 0u) << c.usage;
        EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), c.inPlace ? 0u : 1u) << c.usage;
        EXPECT_EQ(m_Device.Count(kGfxSlotDeleteBuffer), c.inPlace ? 0u : 1u) << c.usage;
        if (c.inPlace)
        {
            // An update in place must keep the same buffer object, so pointers to it held
            // elsewhere stay usable.
            EXPECT_EQ(buffers.indexBuffer, first);
        }
        buffers.ReleaseBuffers();
        EXPECT_EQ(buffers.indexBuffer, nullptr);
        buffers.Release();
    }
}

TEST_F(MeshVertexFormatTest, DefaultStreamsAndBatchedChannels)
{
    struct Case
    {
        ShaderChannelMask requested, available;
        uint32_t streams;
    };
    // A stream is added when a requested channel is missing from the mesh and lies within 0x86.
    // For 0x03 against 0x01 the normal is missing, so one is added; for 0x09 only 0x08 is missing,
    // which is outside the mask.
    const Case cases[] = {{0x03, 0x01, 1}, {0x07, 0x07, 0}, {0x09, 0x01, 0} /* texture coordinates have no default */, {0x80, 0x01, 1}};
    for (const Case& c : cases)
    {
        MeshDrawBuffers buffers;
        AddDefaultVertexStream(m_Device, buffers, 10, c.requested, c.available);
        // Must hold before the first stream is read below, so a wrong count ends the test here.
        ASSERT_EQ(buffers.vertexStreamCount, c.streams) << std::hex << c.requested;
        if (c.streams != 0)
        {
            EXPECT_EQ(buffers.vertexStreams[0].stride, 16u) << "the byte defaults' stride";
        }
    }
    // Each row gives requested and available channels, then those the batch must add. For 0x8F
    // against 0x01 that is the missing 0x8E. Channel 4 in 0x11 falls back to channel 3, so 0x08 is
    // asked for, and nothing is when the mesh already has channel 3.
    const std::pair<std::pair<ShaderChannelMask, ShaderChannelMask>, ShaderChannelMask> batched[] = {
        {{0x8F, 0x01}, 0x8E}, {{0x11, 0x01}, 0x08}, {{0x11, 0x09}, 0x00}, {{0x01, 0x01}, 0x00}};
    for (const auto& b : batched)
        EXPECT_EQ(GetBatchedVertexChannels(b.first.first, b.first.second), b.second) << std::hex << b.first.first;
}
