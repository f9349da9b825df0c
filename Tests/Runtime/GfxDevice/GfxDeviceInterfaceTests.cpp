/*
 * Checks the graphics device base class from two sides: the text of its headers and the behaviour
 * of a live RecordingGfxDevice. The header test parses the virtual declarations and compares their
 * order and purity with the slot constants and names. The behaviour tests call the device, then
 * read back its state or ask Count and Last what reached a given slot. Some of them touch
 * process-wide state, such as the graphics caps, the current device, the id counters and the
 * plugin call list. Those tests save, clear or compare relative to that state instead of assuming
 * a fresh process.
 */
#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// One virtual declaration as found in the header text. The name keeps the tilde of a destructor,
// and pure is true only when the declaration ends in "= 0".
struct SlotDeclaration
{
    std::string name;
    bool pure;
};

// The virtual declarations between a header's two slot-table markers, in order.
std::vector<SlotDeclaration> ReadSlotDeclarations(const char* header, const char* begin, const char* end)
{
    // A header that can't be opened leaves the text empty, so the markers aren't found and the
    // result is empty. The size assertions in the calling test turn that into a failure.
    std::ifstream file(TestSupport::SourcePath(header));
    std::stringstream text;
    text << file.rdbuf();
    const std::string s = text.str();
    // Both searches start at the top of the file, so the end marker's first occurrence has to come
    // after the begin marker.
    const size_t a = s.find(begin), b = s.find(end);
    if (a == std::string::npos || b == std::string::npos)
        return {};
    const std::string body = s.substr(a, b - a);
    std::vector<SlotDeclaration> out;
    // Group 1 is the word right before the first parenthesis, group 2 everything from there to the
    // next semicolon. "virtual void F(int a) = 0;" gives "F" and "int a) = 0". A declaration in
    // the table needs a semicolon of its own: after an empty inline body the match would run on
    // and swallow the next declaration.
    const std::regex declaration(R"(virtual\s+[^;{]*?(~?\w+)\s*\(([^;]*);)");
    for (std::sregex_iterator it(body.begin(), body.end(), declaration), last; it != last; ++it)
    {
        const std::string tail = (*it)[2];
        // The pattern is tied to the end of the tail and needs the closing parenthesis first, so a
        // default argument such as "int a = 0)" doesn't count as pure.
        out.push_back({(*it)[1], std::regex_search(tail, std::regex(R"(\)\s*(const\s*)?=\s*0\s*$)"))});
    }
    return out;
}

TEST(GfxDeviceSlots, TheHeaderDeclaresEverySlotInTableOrderAndExactlyTheListedOnesPure)
{
    const std::vector<SlotDeclaration> base =
        ReadSlotDeclarations("Runtime/GfxDevice/GfxDevice.h", "// ---- slots 0 to 262, in order ----", "// ---- end of the slot table ----");
    // Slot 1, the deleting destructor, comes with slot 0's declaration.
    ASSERT_EQ(base.size(), size_t(kGfxDeviceSlotCount - 1));
    // The destructor is a single declaration but fills slots 0 and 1, so from here on the
    // declaration of slot n is at index n - 1.
    EXPECT_EQ(base[0].name, "~GfxDevice");
    // The complete list of pure slots. The loop below checks both directions: a listed slot that
    // gains a default body fails, and so does an unlisted slot that becomes pure.
    const std::set<int> pure = {kGfxSlotClear, kGfxSlotCreateBlendState, kGfxSlotCreateDepthState, kGfxSlotCreateStencilState,
        kGfxSlotCreateRasterState, kGfxSlotSetBlendState, kGfxSlotSetRasterState, kGfxSlotSetDepthState, kGfxSlotSetStencilState,
        kGfxSlotSetSRGBWrite, kGfxSlotGetSRGBWrite, kGfxSlotSetUserBackfaceMode, kGfxSlotSetForceCullMode, kGfxSlotSetWireframe,
        kGfxSlotGetWireframe, kGfxSlotSetOddNegativeScale, kGfxSlotSetViewport, kGfxSlotGetViewport, kGfxSlotSetScissorRect,
        kGfxSlotDisableScissor, kGfxSlotIsScissorEnabled, kGfxSlotGetScissorRect, kGfxSlotSetTextures, kGfxSlotSetTextureParams,
        kGfxSlotApplyShaderProperties, kGfxSlotSetShadersMainThread, kGfxSlotIsShaderActive, kGfxSlotDestroyGpuProgramParameters,
        kGfxSlotCreateBuffer, kGfxSlotUpdateBuffer, kGfxSlotBeginBufferWrite, kGfxSlotEndBufferWrite, kGfxSlotDeleteBuffer,
        kGfxSlotResolveColorSurface, kGfxSlotDiscardContents, kGfxSlotGetActiveRenderColorSurface, kGfxSlotGetActiveRenderDepthSurface,
        kGfxSlotGetActiveRenderTargetCount, kGfxSlotGetRenderSurfaceStructSize, kGfxSlotCreateColorRenderSurfacePlatform,
        kGfxSlotCreateDepthRenderSurfacePlatform, kGfxSlotDestroyRenderSurfacePlatform, kGfxSlotUploadTexture2D,
        kGfxSlotUploadTextureSubData2D, kGfxSlotUploadTextureCube, kGfxSlotUploadTexture3D, kGfxSlotDeleteTexture,
        kGfxSlotQueryFrameReady, kGfxSlotBeginFrame, kGfxSlotEndFrame, kGfxSlotPresentFrame, kGfxSlotFinish, kGfxSlotCaptureScreenshot,
        kGfxSlotReadbackImage, kGfxSlotGrabIntoRenderTexture, kGfxSlotBeforeDrawCall, kGfxSlotCreateDynamicVBO,
        kGfxSlotSetRenderTargetsImpl};
    // Starts at 2 because the destructor covers the first two slots. Slot 2 is compared with
    // base[1], slot 3 with base[2], and so on.
    for (int slot = 2; slot < kGfxDeviceSlotCount; ++slot)
    {
        const SlotDeclaration& d = base[static_cast<size_t>(slot - 1)];
        EXPECT_EQ(d.name, kGfxSlotNames[slot]) << "slot " << slot;
        EXPECT_EQ(d.pure, pure.count(slot) == 1) << kGfxSlotNames[slot];
    }
    const std::vector<SlotDeclaration> threadable = ReadSlotDeclarations("Runtime/GfxDevice/GfxThreadableDevice.h",
        "// ---- slots 263 and 264 ----", "// ---- end of the slot table ----");
    ASSERT_EQ(threadable.size(), 2u);
    EXPECT_EQ(threadable[0].name, kGfxSlotNames[kGfxSlotOnDeviceCreated]);
    EXPECT_EQ(threadable[1].name, kGfxSlotNames[kGfxSlotSetShadersThreadable]);
    // The name checks only show that header and constants agree with each other. These literals
    // pin the numbers themselves, so a slot inserted in both places at once still fails here.
    EXPECT_EQ(kGfxSlotOnDeviceCreated, 263);
    EXPECT_EQ(kGfxSlotSetShadersThreadable, 264);
    EXPECT_EQ(kGfxSlotGetNativeDevicePointer, 200);
    EXPECT_EQ(kGfxSlotRecordSetPassCall, 87);
    EXPECT_EQ(kGfxSlotSetDefaultStencilRef, 21);
    EXPECT_EQ(kGfxSlotScheduleDynamicVBOGeometryJobs, 80);
}

// Global because the callback is a plain function whose two arguments carry no pointer to a test's
// own storage. The test clears it before issuing events.
std::vector<std::pair<int, intptr_t>> g_PluginCalls;
void RecordPluginCall(int first, intptr_t second)
{
    g_PluginCalls.push_back({first, second});
}

TEST(GfxDeviceBase, BaseBehaviourTable)
{
    // The sample-count cases below overwrite maxAntiAliasingSamples in the process-wide caps, so
    // this scope has to open before them.
    ScopedGraphicsCaps savedCaps;
    RecordingGfxDevice device;
    g_PluginCalls.clear();
    device.IssuePluginEvent(&RecordPluginCall, 42);
    device.IssuePluginEventAndData(&RecordPluginCall, 7, 99, 5);
    // IssuePluginEvent takes no event number from the caller, and the callback receives 6 with the
    // value 42. IssuePluginEventAndData passes on its own 7 and 99, while the trailing 5 doesn't
    // reach the callback.
    EXPECT_EQ(g_PluginCalls, (std::vector<std::pair<int, intptr_t>>{{6, 42}, {7, 99}}));
    EXPECT_EQ(device.GetRenderJobCount(), 1);
    EXPECT_EQ(device.GetMinRenderNodesPerJob(), 128);
    EXPECT_EQ(device.GetDefaultRTFormat(), 0);
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), 2);
    EXPECT_TRUE(device.UsesPlayerFrameEnd());
    EXPECT_TRUE(device.IsGPUFenceDone(1234));
    EXPECT_EQ(device.GetRenderCacheKey(), 0u);
    EXPECT_EQ(device.SetActiveDisplay(3), 0);
    const SparseTextureInfo tile = device.CreateSparseTexture(TextureID(20), 256, 256, 4, 1);
    EXPECT_EQ(tile.tileWidth, 1);
    EXPECT_EQ(tile.tileHeight, 1);
    device.DestroyGpuProgram(nullptr); // nothing happens

    struct SampleCase
    {
        int maximum, a, b;
        bool supported;
    };
    // Both counts have to fit the maximum. With a maximum of 4, the pair 4 and 1 passes, but 1 and
    // 8 fails because of the second count alone; with a maximum of 1, the pair 2 and 1 fails
    // because of the first.
    for (const SampleCase& c : {SampleCase{4, 4, 1, true}, SampleCase{4, 1, 8, false}, SampleCase{8, 8, 8, true}, SampleCase{1, 2, 1, false}})
    {
        GetGraphicsCaps().maxAntiAliasingSamples = c.maximum;
        EXPECT_EQ(device.IsSampleCountSupported(c.a, c.b), c.supported) << c.maximum << " " << c.a << " " << c.b;
    }

    // The active target's size is colour surface 0's, whatever else is bound.
    RenderSurfaceBase* first = device.CreateRenderColorSurface(TextureID(30), 128, 32, 1, 1, 0, 0, 0);
    // Narrower but much taller than the first surface, so taking the largest, the smallest or the
    // last bound size would give a wrong width or height below.
    RenderSurfaceBase* second = device.CreateRenderColorSurface(TextureID(31), 16, 512, 1, 1, 0, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = first;
    setup.color[1] = second;
    setup.colorCount = 2;
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetActiveRenderTargetWidth(), 128);
    EXPECT_EQ(device.GetActiveRenderTargetHeight(), 32);
    EXPECT_FALSE(device.IsActiveRenderTargetBackBuffer());
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* depth = nullptr;
    EXPECT_EQ(device.GetActiveRenderColorSurfaces(colors, &depth), 2);
    EXPECT_EQ(colors[1], second);
    device.DestroyRenderSurface(first);
    device.DestroyRenderSurface(second);
    // DestroyRenderSurface takes the pointer by reference and nulls it, so the caller isn't left
    // with a dangling surface.
    EXPECT_EQ(first, nullptr);

    // The index size comes from the index buffer's description; 2 without a buffer.
    struct DrawSpy final : RecordingGfxDevice
    {
        // DrawBuffersFromIndexBuffer works out the index size and hands it to this virtual, so
        // overriding it captures the computed value. The recording device's own version isn't
        // called.
        void DrawBuffers(GfxBuffer*, int indexSize, const VertexStreamSource*, int, const DrawBuffersRange*, int, void*, uint32_t) override
        {
            sizes.push_back(indexSize);
        }
        std::vector<int> sizes;
    } spy;
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetIndex;
    desc.stride = 4;
    GfxBuffer* indices = spy.CreateBuffer(desc, nullptr, 0);
    spy.DrawBuffersFromIndexBuffer(indices, nullptr, 0, nullptr, 0, nullptr, 0);
    spy.DrawBuffersFromIndexBuffer(nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(spy.sizes, (std::vector<int>{4, 2}));
    spy.DeleteBuffer(indices);

    // Eyes: every eye renders unless single-pass mode 1 asks the mask.
    EXPECT_TRUE(device.ShouldRenderEye(1, 0, false));
    device.SetSinglePassStereo(1);
    // In mode 1 an eye renders if its bit, 1 << eye, is in the mask. Eye 0 with mask 1 passes, eye
    // 1 with mask 1 fails (2 & 1 is 0), and eye 1 with mask 2 passes. A true third argument
    // overrides the mask.
    EXPECT_TRUE(device.ShouldRenderEye(0, 1, false));
    EXPECT_FALSE(device.ShouldRenderEye(1, 1, false));
    EXPECT_TRUE(device.ShouldRenderEye(1, 1, true));
    EXPECT_TRUE(device.ShouldRenderEye(1, 2, false));
    device.SetSinglePassStereo(0);

    // Transform type bit 2 (value 4) is odd negative scale.
    device.SetWorldMatrixAndType(MathConstants::Identity4x4(), 4);
    EXPECT_EQ(device.Last(kGfxSlotSetOddNegativeScale).ints, std::vector<int64_t>{1});
    // Type 3 sets both lower bits and must still record 0, which shows that only bit 2 is looked
    // at.
    device.SetWorldMatrixAndType(MathConstants::Identity4x4(), 3);
    EXPECT_EQ(device.Last(kGfxSlotSetOddNegativeScale).ints, std::vector<int64_t>{0});

    // Three operations set the state-changed flag; InvalidateState also clears the pass markers.
    using Setter = void (*)(GfxDevice&);
    // InvalidateState has to stay last, because the pass markers are checked right after the loop.
    for (Setter set : {Setter([](GfxDevice& d) { d.SetStereoActiveEye(1); }), Setter([](GfxDevice& d) { d.SetGlobalDepthBias(1.0f, 2.0f); }),
             Setter([](GfxDevice& d) { d.InvalidateState(); })})
    {
        // Cleared before each operation, so a flag left over from the previous one can't make the
        // check pass.
        device.ClearStateChanged();
        set(device);
        EXPECT_TRUE(device.IsStateChanged());
    }
    EXPECT_EQ(device.GetStateBlock().passMarker, 0);
    EXPECT_EQ(device.GetStateBlock().passValueMarker, -1);
    float bias = 0, slope = 0;
    // The values come from the second operation in the loop, so this also shows that
    // InvalidateState leaves the global depth bias alone.
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);

    // A threadable device refuses the main-thread shader binding.
    LogCapture log;
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* parameters[kGfxShaderStageCount] = {};
    device.SetShadersMainThread(programs, parameters);
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
}

TEST(GfxDeviceBase, IdsAreHandedOutOnceAcrossThreads)
{
    RecordingGfxDevice device;
    // Ids are counted per process, so earlier tests may already have taken some. That is why the
    // first id is only bounded from below and the next one is compared relative to it.
    const uint32_t first = device.CreateTextureID().m_ID;
    EXPECT_GE(first, 11u) << "the first id of the process is 11";
    EXPECT_EQ(device.CreateTextureID().m_ID, first + 1);
    EXPECT_GE(device.CreateComputeBufferID(), 1u);

    constexpr int kThreads = 8, kCalls = 10000;
    // Sized before the threads start, and each thread appends only to its own inner list, so no
    // lock is needed.
    std::vector<std::vector<uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ids[t].reserve(2 * kCalls);
            for (int i = 0; i < kCalls; ++i)
            {
                ids[t].push_back(device.CreateTextureID().m_ID);
                // Texture and compute buffer ids come from separate counters and may be equal
                // numbers. The top bit keeps them apart in the shared set, which works as long as
                // the ids stay below 0x80000000.
                ids[t].push_back(0x80000000u | device.CreateComputeBufferID());
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<uint32_t> all;
    for (const std::vector<uint32_t>& list : ids)
        all.insert(list.begin(), list.end());
    // A set drops duplicates, so one id handed out twice would leave fewer than 8 * 10000 * 2 =
    // 160000 entries.
    EXPECT_EQ(all.size(), size_t(kThreads) * kCalls * 2);
}

TEST(GfxDeviceBase, ReloadGfxResourcesByBit)
{
    RecordingGfxDevice device;
    // ReloadGfxResources takes no device and works on the current one. The previous device is put
    // back at the end, because this one is a local that dies with the test.
    GfxDevice* previous = SetGfxDevice(&device);
    LogCapture log;
    // The generation is process-wide, so the checks compare against this starting value and not a
    // fixed number.
    const uint32_t generation = GetTextureReloadGeneration();

    // The argument is a bit mask, tested one bit at a time: 2 asks for shaders, 1 for render
    // targets, 4 for textures. After each call the counters of the other bits must not have moved.
    ReloadGfxResources(2);
    EXPECT_EQ(log.Count("Cannot reload shaders on this platform"), 1u);
    EXPECT_EQ(device.Count(kGfxSlotSetRenderTargetsImpl), 0u);
    EXPECT_EQ(GetTextureReloadGeneration(), generation);

    ReloadGfxResources(1);
    ASSERT_EQ(device.Count(kGfxSlotSetRenderTargetsImpl), 2u) << "back buffer active, then the render textures recreated";
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_TRUE(device.IsActiveRenderTargetBackBuffer());
    EXPECT_EQ(device.GetStateBlock().cubemapFace, -1);
    EXPECT_EQ(GetTextureReloadGeneration(), generation);

    ReloadGfxResources(4);
    EXPECT_EQ(GetTextureReloadGeneration(), generation + 1);
    EXPECT_EQ(log.Count("Cannot reload shaders on this platform"), 1u);
    SetGfxDevice(previous);
}

TEST(GfxDeviceBase, TwoThreadsAskingForTheDynamicVBOCreateOne)
{
    for (int round = 0; round < 20; ++round)
    {
        // A fresh device each round, because the buffer is created once per device and only the
        // first request can race. Repeating it gives the two threads more chances to overlap.
        RecordingGfxDevice device;
        std::atomic<int> ready{0};
        DynamicVBO* seen[2] = {};
        std::thread a([&] {
            ++ready;
            // Neither thread goes on until both have counted themselves in, so the two requests
            // start as close together as possible.
            while (ready.load() < 2) {}
            seen[0] = &device.GetDynamicVBO();
        });
        std::thread b([&] {
            ++ready;
            while (ready.load() < 2) {}
            seen[1] = &device.GetDynamicVBO();
        });
        a.join();
        b.join();
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(device.Count(kGfxSlotCreateDynamicVBO), 1u);
    }
}

// This type and the two after it add one to the test's counter when destroyed, which makes the
// moment of destruction visible. The counter is held by reference and must outlive the object.
struct CountedMeshData : SharedMeshData
{
    explicit CountedMeshData(int& destroyed) : SharedMeshData(kMemGfxDevice), m_Destroyed(destroyed) {}
    ~CountedMeshData() override { ++m_Destroyed; }
    int& m_Destroyed;
};
struct CountedTextureData : SharedTextureData
{
    explicit CountedTextureData(int& destroyed) : SharedTextureData(kMemGfxDevice), m_Destroyed(destroyed) {}
    ~CountedTextureData() override { ++m_Destroyed; }
    int& m_Destroyed;
};
struct CountedCommandArg : AsyncCommandArg
{
    explicit CountedCommandArg(int& destroyed) : AsyncCommandArg(kMemGfxDevice), m_Destroyed(destroyed) {}
    ~CountedCommandArg() override { ++m_Destroyed; }
    int& m_Destroyed;
};

TEST(GfxDeviceBase, TheReleaseSlotsDestroyOnlyOnTheLastRelease)
{
    RecordingGfxDevice device;
    int destroyed[3] = {};
    CountedMeshData* mesh = ONDREL_NEW(CountedMeshData, kMemGfxDevice)(destroyed[0]);
    CountedTextureData* texture = ONDREL_NEW(CountedTextureData, kMemGfxDevice)(destroyed[1]);
    CountedCommandArg* argument = ONDREL_NEW(CountedCommandArg, kMemGfxDevice)(destroyed[2]);
    // A new object starts with one reference, so this makes two. The first round of releases
    // brings each count to one and destroys nothing; the second brings it to zero.
    mesh->AddRef();
    texture->AddRef();
    argument->AddRef();
    device.ReleaseSharedMeshData(mesh);
    device.ReleaseSharedTextureData(texture);
    device.ReleaseAsyncCommandArg(argument);
    EXPECT_EQ(destroyed[0] + destroyed[1] + destroyed[2], 0);
    device.ReleaseSharedMeshData(mesh);
    device.ReleaseSharedTextureData(texture);
    device.ReleaseAsyncCommandArg(argument);
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
    EXPECT_EQ(destroyed[2], 1);
    // Releasing null has to be accepted without effect.
    device.ReleaseSharedMeshData(nullptr);
}

TEST(GfxDeviceBase, ConstructionSetsTheStateInOrderAndDestructionFreesEverything)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the property names
    for (int i = 0; i < 8; ++i)
        GetPropertyNameId(("_OndrelFBInput" + std::to_string(i)).c_str()); // registered before the count
    // Counts from this point, so whatever the name registration allocated stays out. The device
    // lives in an inner scope so that its destructor has run before the final check.
    LabelAllocationCounter labels(kMemGfxDevice);
    {
        RecordingGfxDevice device;
        const GfxDeviceStateBlock& state = device.GetStateBlock();
        EXPECT_EQ(state.cubemapFace, -1);
        EXPECT_EQ(state.mipLevel, 0);
        EXPECT_EQ(state.depthSlice, 0);
        EXPECT_EQ(state.singlePassStereo, 0);
        EXPECT_EQ(state.stereoActiveEye, 3);
        EXPECT_EQ(state.passValueMarker, -1);
        EXPECT_TRUE(device.IsStateChanged());
        EXPECT_EQ(device.GetDefaultStencilRef(), 0);
        EXPECT_EQ(device.GetCurrentSubPass(), -1);
        // The low 24 bits of the handle hold the index, and the mask leaves the upper bits out of
        // the comparison.
        EXPECT_EQ(device.AllocateGeometryJobHandle() & 0xFFFFFFu, 1u) << "index 0 is reserved";
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(device.GetFramebufferInputNameId(i), GetPropertyNameId(("_OndrelFBInput" + std::to_string(i)).c_str())) << i;
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // Vector parameters 8 to 15 start with x = 1, the others with x = 0.
        for (int i = 0; i < kBuiltinVectorParamCount; ++i)
            EXPECT_EQ(values.GetVectorParam(i).x, i >= 8 && i <= 15 ? 1.0f : 0.0f) << i;
        for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
        {
            const BuiltinTextureBinding& t = values.GetTexEnvParam(i);
            // Comparing the fields as one list prints all of them on a failure. Unset bindings
            // have texture id 0, but a declared dimension of 1 and a sampler index of -1.
            EXPECT_EQ(std::vector<int64_t>({t.textureID.m_ID, t.textureDimension, t.declaredDimension, t.value, t.flag, t.samplerIndex}),
                std::vector<int64_t>({0, 0, 1, 0, 0, -1}));
        }
        // The dynamic buffer and the plain buffer below are deliberately not deleted, so the
        // device's destructor has to free them for the live count to return to 0.
        device.GetDynamicVBO();
        GfxBufferDesc desc;
        desc.size = 32;
        device.CreateBuffer(desc, nullptr, 0);
        EXPECT_EQ(device.GetLinkedBufferCount(), 3u) << "two scratch buffers and this one";
    }
    EXPECT_EQ(labels.Live(), 0);
}

TEST(RecordingGfxDevice, BuffersLiveInHostMemoryAndBadUseChangesNothing)
{
    RecordingGfxDevice device;
    LogCapture log;
    const uint8_t initial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GfxBufferDesc desc;
    desc.size = 8;
    desc.target = kGfxBufferTargetVertex;
    RecordingGfxBuffer* buffer = static_cast<RecordingGfxBuffer*>(device.CreateBuffer(desc, initial, 0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->data, std::vector<uint8_t>(initial, initial + 8));
    EXPECT_TRUE(buffer->IsLinked());

    uint8_t* bytes = static_cast<uint8_t*>(device.BeginBufferWrite(buffer, 4, 4));
    // Mapping hands out a pointer straight into the buffer's own storage, here at offset 4, so
    // writes show up in data without a copy.
    ASSERT_EQ(bytes, buffer->data.data() + 4);
    bytes[0] = 40;
    device.EndBufferWrite(buffer, 8); // past the mapped range
    EXPECT_TRUE(buffer->mapped) << "still mapped";
    // The refused call above left the mapping open, so an end within the 4 mapped bytes still
    // closes it normally.
    device.EndBufferWrite(buffer, 4);
    EXPECT_FALSE(buffer->mapped);
    EXPECT_EQ(buffer->data[4], 40);
    device.EndBufferWrite(buffer, 1); // not mapped
    EXPECT_EQ(device.BeginBufferWrite(buffer, 9, 1), nullptr) << "past the end";
    const uint8_t update[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    device.UpdateBuffer(buffer, update, 0);
    EXPECT_EQ(buffer->data[0], 9);

    // Built directly and never created by the device, so it isn't one of the device's buffers.
    // DeleteBuffer must refuse it without recording a delete, and it is a local that must not be
    // freed.
    RecordingGfxBuffer stranger(desc);
    const size_t deletes = device.Count(kGfxSlotDeleteBuffer);
    device.DeleteBuffer(&stranger);
    EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), deletes);

    // Another thread's call is refused.
    const size_t clears = device.Count(kGfxSlotClear);
    // Joined at once, so the count is read only after the other thread's call has finished.
    std::thread([&] { device.Clear(kGfxClearAll, ColorRGBAf(), 1.0f, 0); }).join();
    EXPECT_EQ(device.Count(kGfxSlotClear), clears);
    EXPECT_EQ(log.CountContaining("RecordingGfxDevice:"), 4u);

    device.DeleteBuffer(buffer);
    EXPECT_EQ(device.Count(kGfxSlotDeleteBuffer), deletes + 1);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 0, 1), 1.0f, 3);
    // The integers are the clear flags and the stencil value, which are both 3 here. The floats
    // are the four colour components followed by the depth.
    EXPECT_EQ(device.Last(kGfxSlotClear).ints, (std::vector<int64_t>{3, 3}));
    EXPECT_EQ(device.Last(kGfxSlotClear).floats, (std::vector<float>{0.5f, 0.25f, 0, 1, 1.0f}));
}
} // namespace
