/*
 * Tests render surfaces, render target binding, viewport checks, render passes and dynamic
 * resolution against a recording device instead of a real graphics API. The fixture owns a device
 * that installs itself as the main one, so code under test that looks the device up reaches the
 * same object the test inspects. Results are read back in three ways: calls recorded by slot,
 * lists the device subclass fills itself, and captured log messages. Recorded calls pile up until
 * they are cleared, so tests that count them clear them just before the step being measured.
 * Surfaces are created through the fixture, and each test destroys its own.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Records the non-pure slots these tests look at, and installs itself as the main device.
class SurfaceSpyDevice final : public RecordingGfxDevice
{
public:
    // SetGfxDevice hands back the device it replaces, and the destructor puts that one back. Spies
    // that overlap in time must therefore be destroyed in reverse order of creation, or a dead
    // device would be installed again.
    SurfaceSpyDevice() { m_Previous = SetGfxDevice(this); }
    ~SurfaceSpyDevice() override { SetGfxDevice(m_Previous); }

    void SetDynamicResolutionScale(const DynamicResolutionScale& scale) override { scales.push_back(scale); }
    // Keeps only the numeric ID of the previous texture, which is enough to tell later which
    // surface a clone was made from.
    void RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previous) override { retargets.push_back({surface, previous.m_ID}); }
    void ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture) override { depthResolves.push_back({depth, texture}); }
    // Counts the sync and then forwards it, so the base class still does its own handling of the
    // call.
    void SyncPendingJobFences() override
    {
        ++fenceSyncs;
        RecordingGfxDevice::SyncPendingJobFences();
    }

    // ClearCalls belongs to the base class and does not touch these members. They accumulate over
    // the whole life of the device, so an expected size or count covers everything since the test
    // began.
    std::vector<DynamicResolutionScale> scales;
    std::vector<std::pair<RenderSurfaceBase*, uint32_t>> retargets;
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> depthResolves;
    int fenceSyncs = 0;

private:
    GfxDevice* m_Previous;
};

// A fresh dynamic-resolution state for each test, gone after it.
class RenderSurfaceTest : public ::testing::Test
{
protected:
    // The fixture's members are constructed before SetUp runs and destroyed after TearDown, so the
    // spy is the installed device both times the state is destroyed. The next
    // GetDynamicResolutionState call then builds a new state that reports to this spy.
    void SetUp() override { DestroyDynamicResolutionState(); }
    void TearDown() override { DestroyDynamicResolutionState(); }

    // Each surface takes the next texture ID from 100 upwards, shared with Depth, so no two
    // surfaces made by these helpers in one test have the same ID. The clone test picks 900 and
    // 901 by hand to stay clear of that range.
    RenderSurfaceBase* Color(int w, int h, int samples = 1, uint32_t flags = 0)
    {
        return device.CreateRenderColorSurface(TextureID(next++), w, h, samples, 1, 0, 0, flags);
    }
    RenderSurfaceBase* Depth(int w, int h, int samples = 1, uint32_t flags = 0)
    {
        return device.CreateRenderDepthSurface(TextureID(next++), w, h, samples, 1, 0, 0, flags);
    }
    // Rebuilds every setup passed to the bind slot, in call order. The recorder holds raw bytes,
    // so memcpy is used rather than a pointer cast, which would depend on the alignment of the
    // buffer. The surface pointers inside are plain copies and may be followed only while those
    // surfaces exist.
    std::vector<RenderTargetSetup> BoundSetups() const
    {
        std::vector<RenderTargetSetup> out;
        for (const RecordedGfxCall& call : device.GetCalls())
            if (call.slot == kGfxSlotSetRenderTargetsImpl)
            {
                RenderTargetSetup s;
                std::memcpy(&s, call.bytes.data(), sizeof(s));
                out.push_back(s);
            }
        return out;
    }

    // Declared before the device, so it is constructed first and destroyed last: the device lives
    // entirely within its scope.
    ScopedGraphicsCaps caps;
    SurfaceSpyDevice device;
    uint32_t next = 100;
};

TEST_F(RenderSurfaceTest, DynamicResolutionStartsAtOneSendsOneRecordAndKeepsASetOfSurfaces)
{
    // SetUp removed the old state, so this first call creates one, and creation itself sends a
    // scale record to the device. That is why one record is expected before the test has changed
    // anything, and why the next record index is already 1.
    DynamicResolutionState& state = GetDynamicResolutionState();
    EXPECT_EQ(state.GetWidthScale(), 1.0f);
    EXPECT_EQ(state.GetHeightScale(), 1.0f);
    ASSERT_EQ(device.scales.size(), 1u);
    EXPECT_EQ(device.scales[0].widthScale, 1.0f);
    EXPECT_EQ(device.scales[0].heightScale, 1.0f);
    EXPECT_EQ(device.scales[0].vSyncCount, 0) << "no quality settings loaded";
    EXPECT_EQ(state.GetNextDeviceRecordIndex(), 1);
    EXPECT_EQ(&GetDynamicResolutionState(), &state);
    EXPECT_EQ(device.scales.size(), 1u) << "created once";

    RecordingRenderSurface a = {}, b = {};
    // Registering the same pointer twice leaves a count of 1, so a single unregister is enough to
    // remove it. Removing a surface that was never registered changes nothing.
    state.RegisterScalableSurface(&a);
    state.RegisterScalableSurface(&a);
    EXPECT_EQ(state.GetRegisteredSurfaceCount(), 1u);
    state.UnregisterScalableSurface(&b);
    EXPECT_EQ(state.GetRegisteredSurfaceCount(), 1u);
    // The state holds bare pointers and this surface lives on the stack, so it has to be taken out
    // before the test returns.
    state.UnregisterScalableSurface(&a);
    EXPECT_EQ(state.GetRegisteredSurfaceCount(), 0u);
}

TEST_F(RenderSurfaceTest, AllocationGivesAZeroedAlignedRecordOfTheBackendSize)
{
    // Counts live allocations under the graphics device label, so the final zero shows that both
    // records were returned to the same label they came from.
    LabelAllocationCounter labels(kMemGfxDevice);
    RenderSurfaceBase* surface = device.AllocRenderSurface(true);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(labels.Live(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(surface) % 16, 0u);
    // The sample count is the exception to zeroed memory: it starts at 1, meaning no antialiasing.
    // The bool argument ends up in colorSurface.
    EXPECT_EQ(surface->samples, 1);
    EXPECT_EQ(surface->colorSurface, 1);
    EXPECT_EQ(surface->flags, 0u);
    EXPECT_EQ(static_cast<RecordingRenderSurface*>(surface)->serial, 0) << "backend fields zeroed too";
    RenderSurfaceBase* depth = device.AllocRenderSurface(false);
    EXPECT_EQ(depth->colorSurface, 0);
    device.DeallocRenderSurface(surface);
    device.DeallocRenderSurface(depth);
    EXPECT_EQ(labels.Live(), 0);
}

TEST_F(RenderSurfaceTest, CreationMemorylessFailureAndDynamicScaleRegistration)
{
    // The capability is read when a surface is created, so switching it between two creations with
    // identical flags is enough to compare them. Without support the memoryless request falls back
    // to the ordinary load and store actions.
    GetGraphicsCaps().hasMemorylessRenderSurfaces = true;
    RenderSurfaceBase* memoryless = Color(64, 64, 1, kSurfaceCreateMemoryless);
    EXPECT_EQ(memoryless->loadAction, kGfxLoadActionDontCare);
    EXPECT_EQ(memoryless->storeAction, kGfxStoreActionDontCare);
    GetGraphicsCaps().hasMemorylessRenderSurfaces = false;
    RenderSurfaceBase* plain = Color(64, 64, 1, kSurfaceCreateMemoryless);
    EXPECT_EQ(plain->loadAction, kGfxLoadActionLoad);
    EXPECT_EQ(plain->storeAction, kGfxStoreActionStore);
    EXPECT_EQ(plain->width, 64);
    EXPECT_EQ(plain->backBuffer, 0);

    struct Case
    {
        bool color;
        uint32_t flags;
        bool fail;
        bool registered;
    };
    // A surface is registered when it has flag 0x100 and its creation succeeded. A depth surface
    // must also lack 0x1000: 0x1100 is 0x100 plus 0x1000, so the colour case registers and the
    // depth case does not.
    const Case cases[] = {
        {true, 0x100, false, true},
        {true, 0x1100, false, true}, // the depth exclusion means nothing for colour
        {true, 0x0, false, false},
        {true, 0x100, true, false}, // failed creation: flag 0x40, returned, not registered
        {false, 0x100, false, true},
        {false, 0x1100, false, false},
        {false, 0x100, true, false},
    };
    DynamicResolutionState& state = GetDynamicResolutionState();
    for (const Case& c : cases)
    {
        // The failure switch stays on until it is changed, so every case sets it, and it is turned
        // off after the loop before more surfaces are created.
        device.SetFailSurfaceCreation(c.fail);
        RenderSurfaceBase* s = c.color ? Color(32, 32, 1, c.flags) : Depth(32, 32, 1, c.flags);
        // A failed creation still returns a record that carries the failure flag. Callers must
        // test the flag rather than the pointer, and must still destroy the surface.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((s->flags & kSurfaceCreateFailed) != 0, c.fail) << c.flags;
        EXPECT_EQ(state.IsRegistered(s), c.registered) << c.color << " " << c.flags << " " << c.fail;
        device.DestroyRenderSurface(s);
        EXPECT_FALSE(state.IsRegistered(s));
    }
    device.SetFailSurfaceCreation(false);

    // A clone is retargeted and registered by the same rule.
    RenderSurfaceBase* scaled = Color(16, 8, 1, kSurfaceCreateDynamicScale);
    RenderSurfaceBase* clone = device.CloneRenderSurface(TextureID(900), scaled);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->textureID.m_ID, 900u);
    EXPECT_EQ(clone->width, 16);
    ASSERT_EQ(device.retargets.size(), 1u);
    EXPECT_EQ(device.retargets[0].first, clone);
    // The device is told the texture ID of the source, while the clone already carries the new
    // one, 900.
    EXPECT_EQ(device.retargets[0].second, scaled->textureID.m_ID);
    EXPECT_TRUE(state.IsRegistered(clone));
    // Only the source and its clone count here. The surfaces from the table are already destroyed,
    // and the two memoryless ones never asked for dynamic scaling.
    EXPECT_EQ(state.GetRegisteredSurfaceCount(), 2u);
    EXPECT_EQ(device.CloneRenderSurface(TextureID(901), nullptr), nullptr);
    // Destroy nulls the pointer it is given, which here is the loop's own copy. The named
    // variables keep their old addresses and must not be followed afterwards.
    for (RenderSurfaceBase* s : {memoryless, plain, scaled, clone})
        device.DestroyRenderSurface(s);
    EXPECT_EQ(state.GetRegisteredSurfaceCount(), 0u);
}

TEST_F(RenderSurfaceTest, DestroyIgnoresNullAndBackBuffersAndOtherwiseSyncsUnregistersAndFrees)
{
    // DestroyRenderSurface takes the pointer by reference so that it can null it, hence a named
    // variable instead of a literal nullptr.
    RenderSurfaceBase* none = nullptr;
    device.DestroyRenderSurface(none);
    EXPECT_EQ(device.fenceSyncs, 0);

    RenderSurfaceBase* color = Color(320, 200);
    RenderSurfaceBase* depth = Depth(320, 200);
    // The device copies both surfaces, so the originals still belong to the test and are destroyed
    // at its end.
    device.SetBackBufferColorDepthSurface(color, depth);
    RenderSurfaceBase* backColor = device.GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = device.GetBackBufferDepthSurface();
    ASSERT_NE(backColor, nullptr);
    EXPECT_NE(backColor, color) << "the device keeps its own copies";
    EXPECT_EQ(backColor->width, 320);
    EXPECT_EQ(backColor->backBuffer, 1);
    EXPECT_EQ(backDepth->backBuffer, 1);
    EXPECT_EQ(backDepth->colorSurface, 0);
    device.ClearCalls();
    device.DestroyRenderSurface(backColor);
    // For a back buffer the call returns early: the caller's pointer is not nulled, no fence is
    // synced and the platform destroy slot is not reached.
    EXPECT_EQ(backColor, device.GetBackBufferColorSurface());
    EXPECT_EQ(device.fenceSyncs, 0);
    EXPECT_EQ(device.Count(kGfxSlotDestroyRenderSurfacePlatform), 0u);

    RenderSurfaceBase* scaled = Color(8, 8, 1, kSurfaceCreateDynamicScale);
    // The destroy call nulls its argument, so the address is saved first. It is used only for
    // comparison after the surface has been freed.
    RenderSurfaceBase* kept = scaled;
    device.DestroyRenderSurface(scaled);
    EXPECT_EQ(scaled, nullptr);
    EXPECT_EQ(device.fenceSyncs, 1);
    EXPECT_EQ(device.Last(kGfxSlotDestroyRenderSurfacePlatform).pointers[0], kept);
    EXPECT_FALSE(GetDynamicResolutionState().IsRegistered(kept));
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

// Each case makes one bind call and then checks the log, the bind slot and the state-changed flag
// together. A rejected setup must leave all device state alone, not merely skip the bind.
TEST_F(RenderSurfaceTest, SetRenderTargetsValidatesEverySlotBeforeBinding)
{
    RenderSurfaceBase* color = Color(64, 32);
    RenderSurfaceBase* depth = Depth(64, 32);
    struct Case
    {
        const char* name;
        std::vector<RenderSurfaceBase*> colors;
        // Kept apart from the number of pointers supplied, so a case can claim nine colours, or
        // minus one, while filling a single slot.
        int count;
        RenderSurfaceBase* depth;
        const char* message;
    };
    const Case cases[] = {
        {"depth in a colour slot", {color, depth}, 2, nullptr, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {"colour as depth", {color}, 1, color, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {"nine colours", {color}, 9, nullptr, "SetRenderTargets: Invalid color surface"},
        {"negative count", {color}, -1, nullptr, "SetRenderTargets: Invalid color surface"},
        {"null within the count", {color, nullptr}, 2, depth, "SetRenderTargets: Invalid color surface"},
        {"valid", {color}, 1, depth, nullptr},
        {"depth only", {}, 0, depth, nullptr},
    };
    for (const Case& c : cases)
    {
        device.ClearCalls();
        // The changed flag would otherwise survive from an earlier case and hide whether this call
        // set it.
        device.ClearStateChanged();
        LogCapture log;
        RenderTargetSetup setup;
        for (size_t i = 0; i < c.colors.size(); ++i)
            setup.color[i] = c.colors[i];
        setup.colorCount = c.count;
        setup.depth = c.depth;
        // Three different non-zero values, so that swapped or forgotten fields show up in the
        // state block.
        setup.mipLevel = 2;
        setup.cubemapFace = 3;
        setup.depthSlice = 4;
        device.SetRenderTargets(setup);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << c.name;
            EXPECT_EQ(device.Count(kGfxSlotSetRenderTargetsImpl), 0u) << c.name;
            EXPECT_FALSE(device.IsStateChanged()) << c.name;
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty()) << c.name;
            EXPECT_EQ(device.Count(kGfxSlotSetRenderTargetsImpl), 1u) << c.name;
            EXPECT_TRUE(device.IsStateChanged()) << c.name;
            EXPECT_EQ(device.GetStateBlock().mipLevel, 2);
            EXPECT_EQ(device.GetStateBlock().cubemapFace, 3);
            EXPECT_EQ(device.GetStateBlock().depthSlice, 4);
        }
    }
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

// A VR device whose reply is set by the test. The return value says whether it decides at all, and
// the out parameter carries the decision. The out parameter is written even when it declines, so
// the caller has to look at the return value first.
class DecidingVRDevice final : public IVRDevice
{
public:
    bool IsStereoRendering() override { return true; }
    bool PresentsFrame() override { return false; }
    bool DecideViewportCoversTarget(const RectInt&, bool& covers) override
    {
        covers = answer;
        return decides;
    }
    bool decides = true;
    bool answer = true;
};

TEST_F(RenderSurfaceTest, ViewportCoverageFollowsTheMipLevelAndAskedVRDevices)
{
    RenderSurfaceBase* color = Color(256, 128);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    struct Case
    {
        int mip;
        RectInt viewport;
        bool covers;
    };
    // The target is 256 x 128 and each mip level halves both sides. Mip 2 gives 256 >> 2 = 64 by
    // 128 >> 2 = 32, so a 64 x 32 viewport covers it, while the full-size rectangle does not
    // match. Mip 40 exceeds the bit width of a 32-bit int, where a plain shift is undefined in
    // C++, and is still expected to give 1 x 1.
    const Case cases[] = {
        {0, {0, 0, 256, 128}, true},
        {0, {0, 0, 255, 128}, false},
        {0, {1, 0, 256, 128}, false},
        {0, {0, 1, 256, 128}, false},
        {2, {0, 0, 64, 32}, true},
        {2, {0, 0, 256, 128}, false},
        {8, {0, 0, 1, 1}, true}, // 128 >> 8 is 0: at least 1
        {40, {0, 0, 1, 1}, true},
    };
    for (const Case& c : cases)
    {
        // The coverage function takes the target and mip level from the device's bound state, so
        // each case has to bind again before asking.
        setup.mipLevel = c.mip;
        device.SetRenderTargets(setup);
        EXPECT_EQ(IsViewportCoveringRenderTarget(device, c.viewport), c.covers) << c.mip << " " << c.viewport.width;
    }
    DecidingVRDevice vr;
    // The VR device is a local, so the previous one is saved here and restored before the local
    // goes out of scope.
    IVRDevice* previous = GetVRDevice();
    SetVRDevice(&vr);
    // The last table case left mip 40 in the setup.
    setup.mipLevel = 0;
    device.SetRenderTargets(setup);
    vr.answer = true;
    // Both answers contradict the geometry on purpose: a 1 x 1 viewport is said to cover the
    // target, and below the full viewport is said not to. Only the VR device's word can produce
    // these results.
    EXPECT_TRUE(IsViewportCoveringRenderTarget(device, {5, 5, 1, 1}));
    vr.answer = false;
    EXPECT_FALSE(IsViewportCoveringRenderTarget(device, {0, 0, 256, 128}));
    // The stored answer is still false, so getting true proves that a device which declines is
    // ignored and the rectangle comparison is used.
    vr.decides = false;
    EXPECT_TRUE(IsViewportCoveringRenderTarget(device, {0, 0, 256, 128}));
    SetVRDevice(previous);
    device.DestroyRenderSurface(color);
}

// Needs no device or fixture, since the flip depends only on the surface's fields and the
// rectangle.
TEST(RenderSurfaceFlip, BackBufferAndFlippedSurfacesFlipOthersStay)
{
    RecordingRenderSurface back = {}, flipped = {}, plain = {};
    back.height = flipped.height = plain.height = 100;
    back.backBuffer = 1;
    flipped.flags = kSurfaceCreateFlipped;
    struct Case
    {
        RectInt in;
        int y, h;
    };
    // The new y is the surface height minus the rectangle's far edge: 100 - (10 + 20) = 70. For y
    // 90 and height 30 that gives -20, so y becomes 0 and the height loses 20, leaving 10. For y
    // 150 and height 20 it gives -70, which uses up the whole height. The other edge is not
    // clamped: y -10 with height 30 ends at 80 + 30 = 110.
    const Case cases[] = {
        {{3, 10, 50, 20}, 70, 20},
        {{0, 0, 10, 100}, 0, 100},
        {{0, -10, 10, 30}, 80, 30},   // partly below the surface
        {{0, 90, 10, 30}, 0, 10},     // partly above: clamped at the top edge
        {{0, 10, 10, -20}, 90, 20},   // a negative height flips to a positive one
        {{0, 150, 10, 20}, 0, 0},     // wholly outside
    };
    for (const Case& c : cases)
        for (RenderSurfaceBase* s : {static_cast<RenderSurfaceBase*>(&back), static_cast<RenderSurfaceBase*>(&flipped)})
        {
            RectInt r = c.in;
            FlipRectForSurface(s, r);
            EXPECT_EQ(r.x, c.in.x);
            EXPECT_EQ(r.width, c.in.width);
            EXPECT_EQ(r.y, c.y) << c.in.y << " " << c.in.height;
            EXPECT_EQ(r.height, c.h) << c.in.y << " " << c.in.height;
        }
    // Neither a surface without a flip reason nor a null surface may change the rectangle.
    RectInt r = {1, 2, 3, 4};
    FlipRectForSurface(&plain, r);
    FlipRectForSurface(nullptr, r);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.height, 4);
}

// A render pass of `count` attachments over the given surfaces.
RenderPassSetup MakePass(const std::vector<RenderSurfaceBase*>& surfaces, const std::vector<std::vector<int32_t>>& colorsPerSubPass,
    int depthIndex = -1)
{
    RenderPassSetup pass;
    for (RenderSurfaceBase* s : surfaces)
    {
        RenderPassAttachment a;
        a.surface = s;
        pass.attachments.push_back(a);
    }
    // An empty inner list makes a subpass without colours, while an empty outer list makes a pass
    // without subpasses. Indices are copied unchecked, so tests can build invalid passes on
    // purpose.
    for (const std::vector<int32_t>& colors : colorsPerSubPass)
    {
        RenderSubPass sub;
        for (int32_t c : colors)
            sub.colorAttachments.push_back(c);
        pass.subPasses.push_back(sub);
    }
    pass.depthAttachmentIndex = depthIndex;
    return pass;
}

TEST_F(RenderSurfaceTest, BeginRenderPassChecksInOrderAndStartsNothingOnAFailure)
{
    RenderSurfaceBase* big = Color(512, 512);
    RenderSurfaceBase* small = Color(256, 256);
    RenderSurfaceBase* msaa = Color(512, 512, 4);
    RenderSurfaceBase* zeroWide = Color(0, 512);
    RenderSurfaceBase* depth = Depth(512, 512);
    RenderPassSetup noSubPasses = MakePass({big}, {});
    // The pass has one attachment, so index 1 is the first one out of range.
    RenderPassSetup outOfRange = MakePass({big}, {{1}});
    RenderPassSetup depthOutOfRange = MakePass({big}, {{0}}, 3);
    RenderPassSetup negativeColor = MakePass({big}, {{-1}});
    RenderPassSetup inputOutOfRange = MakePass({big}, {{0}});
    inputOutOfRange.subPasses[0].inputAttachments.push_back(7);
    // Every index here is valid, since attachment 0 exists. It is the number of colours in one
    // subpass that gets the pass rejected.
    RenderPassSetup nineColors = MakePass({big}, {{0, 0, 0, 0, 0, 0, 0, 0, 0}});
    struct Case
    {
        const char* name;
        RenderPassSetup pass;
        std::string message;
    };
    // Each pass is built to break one rule, so the message names the check that caught it. The
    // depth-as-colour case puts its mistake in the second subpass, which shows that all subpasses
    // are checked before the first one starts.
    const Case cases[] = {
        {"no attachments", RenderPassSetup(), "BeginRenderPass: No attachments specified"},
        {"no subpasses", noSubPasses, "BeginRenderPass: No subpasses specified"},
        {"null surface", MakePass({big, nullptr}, {{0}}), "BeginRenderPass: Attachment surface == NULL"},
        {"sizes", MakePass({big, small}, {{0, 1}}), "BeginRenderPass: Attachment resolutions must match: (512x512) vs (256x256) in attachment 1"},
        {"samples", MakePass({big, msaa}, {{0, 1}}), "BeginRenderPass: Attachment AA sample counts must match"},
        {"colour index", outOfRange, "BeginRenderPass: Attachment index out of range"},
        {"negative colour index", negativeColor, "BeginRenderPass: Attachment index out of range"},
        {"depth index", depthOutOfRange, "BeginRenderPass: Attachment index out of range"},
        {"input index", inputOutOfRange, "BeginRenderPass: Attachment index out of range"},
        {"nine colours", nineColors, "BeginRenderPass: Attachment index out of range"},
        {"colour as depth", MakePass({big}, {{}}, 0), "BeginRenderPass: Cannot use color surface as depth attachment"},
        {"depth as colour", MakePass({big, depth}, {{0}, {1}}), "BeginRenderPass: Cannot use depth surface as color attachment"},
    };
    for (const Case& c : cases)
    {
        device.ClearCalls();
        LogCapture log;
        device.BeginRenderPass(c.pass);
        EXPECT_EQ(log.Count(c.message), 1u) << c.name;
        // Exactly one entry in total: the first failed check ends the call, with no follow-up
        // messages.
        EXPECT_EQ(log.Entries().size(), 1u) << c.name;
        // A current subpass of -1 means that no pass is active.
        EXPECT_EQ(device.GetCurrentSubPass(), -1) << c.name;
        EXPECT_EQ(device.Count(kGfxSlotSetRenderTargetsImpl), 0u) << c.name;
    }
    {
        // An attachment with a zero side is not compared; a reference of 0 x 0 is taken from the next.
        LogCapture log;
        device.BeginRenderPass(MakePass({big, zeroWide, depth}, {{0, 1}}, 2));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(device.GetCurrentSubPass(), 0);
        device.EndRenderPass();
    }
    {
        LogCapture log;
        // Outside a pass both calls log an error and do nothing else, so a valid pass can still
        // begin right after them.
        device.NextSubPass();
        device.EndRenderPass();
        EXPECT_EQ(log.Count("NextSubPass: Not inside a renderpass"), 1u);
        EXPECT_EQ(log.Count("EndRenderPass: Not inside a renderpass"), 1u);
        device.BeginRenderPass(MakePass({big}, {{0}, {0}}));
        device.NextSubPass();
        EXPECT_EQ(device.GetCurrentSubPass(), 1);
        device.NextSubPass();
        EXPECT_EQ(log.Count("NextSubPass: Already at the last subpass"), 1u);
        EXPECT_EQ(device.GetCurrentSubPass(), 1) << "stays at the last subpass";
        device.EndRenderPass();
        EXPECT_EQ(device.GetCurrentSubPass(), -1);
        // Two errors from the calls made outside a pass and one from stepping beyond the last
        // subpass. The valid calls add none.
        EXPECT_EQ(log.Entries().size(), 3u);
    }
    for (RenderSurfaceBase* s : {big, small, msaa, zeroWide, depth})
        device.DestroyRenderSurface(s);
}

TEST_F(RenderSurfaceTest, RenderPassEmulationBindsClearsLoadsAndSetsFramebufferInputs)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the property names
    // The context is shared by the process, so the test creates it only when there is none and
    // cleans it up only if it made it.
    const bool ownContext = GetSharedPassContext() == nullptr;
    if (ownContext)
        InitSharedPassContext();
    RenderSurfaceBase* albedo = Color(128, 64);
    RenderSurfaceBase* normals = Color(128, 64);
    RenderSurfaceBase* depth = Depth(128, 64);

    // Subpass 0 writes albedo (clear) and normals (don't care); subpass 1 writes albedo again,
    // reads normals as an input, with read-only depth.
    RenderPassSetup pass = MakePass({albedo, normals, depth}, {{0, 1}, {0}}, 2);
    pass.attachments[0].loadAction = kGfxLoadActionClear;
    pass.attachments[0].storeAction = kGfxStoreActionDontCare;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(pass.attachments[0].clearValue, red, sizeof(red));
    pass.attachments[1].loadAction = kGfxLoadActionDontCare;
    pass.attachments[1].storeAction = kGfxStoreActionDontCare;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(pass.attachments[1].clearValue, green, sizeof(green));
    // The face sits in the top four bits, the mip level starts at bit 20 and the slice fills the
    // low bits. This value is 0xF0300005 and the next one is 0x20100007. The shift is done on
    // unsigned values because -1 needs the top bits.
    pass.attachments[1].packedTargetElement = int32_t((uint32_t(-1) << 28) | (3u << 20) | 5u); // face -1, mip 3, slice 5
    pass.attachments[0].packedTargetElement = int32_t((2u << 28) | (1u << 20) | 7u);          // face 2, mip 1, slice 7
    pass.attachments[2].loadAction = kGfxLoadActionClear;
    pass.attachments[2].storeAction = kGfxStoreActionResolve;
    pass.attachments[2].clearValue[0] = 0.25f;
    const int32_t stencil = 9;
    // The stencil value is stored as an integer's bit pattern in a float array. Plain assignment
    // would store 9.0f, whose bits are not the integer 9.
    std::memcpy(&pass.attachments[2].clearValue[1], &stencil, sizeof(stencil));
    pass.subPasses[1].inputAttachments.push_back(1);
    pass.subPasses[1].readOnlyDepth = true;

    device.ClearCalls();
    device.BeginRenderPass(pass);
    device.NextSubPass();
    // Beginning the pass binds subpass 0 and NextSubPass binds subpass 1, hence two setups.
    std::vector<RenderTargetSetup> bound = BoundSetups();
    ASSERT_EQ(bound.size(), 2u);
    const RenderTargetSetup& first = bound[0];
    EXPECT_EQ(first.flags, 0x20u);
    EXPECT_EQ(first.colorCount, 2);
    EXPECT_EQ(first.color[0], albedo);
    EXPECT_EQ(first.color[1], normals);
    EXPECT_EQ(first.depth, depth);
    EXPECT_EQ(first.colorLoadAction[0], kGfxLoadActionClear);
    EXPECT_EQ(first.colorLoadAction[1], kGfxLoadActionDontCare);
    EXPECT_EQ(first.colorStoreAction[0], kGfxStoreActionDontCare);
    // The attachment asked for don't care, but the next subpass samples it, so its contents have
    // to survive the first one.
    EXPECT_EQ(first.colorStoreAction[1], kGfxStoreActionStore) << "read as an input later";
    EXPECT_EQ(first.depthLoadAction, kGfxLoadActionClear);
    EXPECT_EQ(first.depthStoreAction, kGfxStoreActionStore) << "resolve stores while emulated";
    // Face, mip and slice come from attachment 0, the first colour of the subpass. Attachment 1
    // was given different values so that taking them from the wrong attachment would fail.
    EXPECT_EQ(first.cubemapFace, 2);
    EXPECT_EQ(first.mipLevel, 1);
    EXPECT_EQ(first.depthSlice, 7);
    const RenderTargetSetup& second = bound[1];
    EXPECT_EQ(second.flags, 0x60u);
    EXPECT_EQ(second.colorCount, 1);
    EXPECT_EQ(second.colorLoadAction[0], kGfxLoadActionLoad) << "cleared by the first subpass";
    EXPECT_EQ(second.colorStoreAction[0], kGfxStoreActionStore);
    // The first subpass already cleared depth. Clearing again would wipe what it wrote.
    EXPECT_EQ(second.depthLoadAction, kGfxLoadActionLoad);

    // One clear, in the first subpass: colour, depth and stencil with the attachments' values.
    ASSERT_EQ(device.Count(kGfxSlotClear), 1u);
    const RecordedGfxCall& clear = device.Last(kGfxSlotClear);
    // The 9 is the stencil value unpacked from the depth attachment. Below, the colour is
    // attachment 0's red and 0.25 is the depth; attachment 1's green does not appear because that
    // attachment is not loaded with a clear.
    EXPECT_EQ(clear.ints, (std::vector<int64_t>{7, 9}));
    EXPECT_EQ(clear.floats, (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f, 0.25f}));

    // The second subpass reads normals through the first framebuffer input, as a 2D texture.
    ShaderPropertySheet& sheet = GetSharedPassContext()->properties;
    // The lookup depends on the property names initialised at the top of the test. A negative
    // offset means the sheet has no such texture, so it is checked before the value is read.
    const int offset = sheet.FindTexturePropertyOffset(FastPropertyName(GetPropertyNameId("_OndrelFBInput0")));
    ASSERT_GE(offset, 0);
    EXPECT_EQ(sheet.GetTextureValue(offset).texID, normals->textureID);
    EXPECT_EQ(sheet.GetTextureValue(offset).texDim, 2);

    // The depth attachment resolves at the end, into its resolve surface; without one it is reported.
    LogCapture log;
    device.EndRenderPass();
    EXPECT_EQ(log.Count("Error: Attempting to resolve render surface with no resolve target specified."), 1u);
    RenderSurfaceBase* resolved = Depth(128, 64);
    RenderSurfaceBase* msaaColor = Color(128, 64, 4);
    RenderSurfaceBase* msaaDepth = Depth(128, 64, 4);
    RenderSurfaceBase* resolvedColor = Color(128, 64);
    // Resolve targets are linked by hand, and the test destroys them itself along with the
    // surfaces that point to them.
    msaaColor->resolveSurface = resolvedColor;
    msaaDepth->resolveSurface = resolved;
    // With a target now set, the later pass on this single-sample surface gets beyond the
    // missing-target error and reaches the antialiasing one.
    depth->resolveSurface = resolved;
    RenderPassSetup resolving = MakePass({msaaColor, msaaDepth}, {{0}}, 1);
    resolving.attachments[0].storeAction = kGfxStoreActionStoreAndResolve;
    resolving.attachments[1].storeAction = kGfxStoreActionResolve;
    device.ClearCalls();
    device.BeginRenderPass(resolving);
    device.EndRenderPass();
    EXPECT_EQ(device.Count(kGfxSlotClear), 0u) << "nothing to clear";
    ASSERT_EQ(device.Count(kGfxSlotResolveColorSurface), 1u);
    EXPECT_EQ(device.Last(kGfxSlotResolveColorSurface).pointers, (std::vector<const void*>{msaaColor, resolvedColor}));
    // The list covers the whole test, so a size of 1 also shows that the earlier pass, which had
    // no resolve target, sent no depth resolve.
    ASSERT_EQ(device.depthResolves.size(), 1u);
    EXPECT_EQ(device.depthResolves[0].first, msaaDepth);
    EXPECT_EQ(device.depthResolves[0].second, resolved);
    // One subpass with no colours and attachment 0 as depth, the smallest pass that can ask for a
    // depth resolve.
    RenderPassSetup single = MakePass({depth}, {{}}, 0);
    single.attachments[0].storeAction = kGfxStoreActionResolve;
    device.BeginRenderPass(single);
    device.EndRenderPass();
    EXPECT_EQ(log.Count("Error: Attempting to resolve a render surface that isn't antialiased."), 1u);

    for (RenderSurfaceBase* s : {albedo, normals, depth, resolved, msaaColor, msaaDepth, resolvedColor})
        device.DestroyRenderSurface(s);
    if (ownContext)
        CleanupSharedPassContext();
}

// Runs three subpasses over the same attachment, so that a load is checked for every subpass after
// the first and not only for the second.
TEST_F(RenderSurfaceTest, TwoSubpassesWritingOneClearedAttachmentClearOnceThenLoad)
{
    RenderSurfaceBase* color = Color(32, 32);
    RenderPassSetup pass = MakePass({color}, {{0}, {0}, {0}});
    pass.attachments[0].loadAction = kGfxLoadActionClear;
    pass.attachments[0].storeAction = kGfxStoreActionDontCare;
    device.ClearCalls();
    device.BeginRenderPass(pass);
    device.NextSubPass();
    device.NextSubPass();
    device.EndRenderPass();
    const std::vector<RenderTargetSetup> bound = BoundSetups();
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0].colorLoadAction[0], kGfxLoadActionClear);
    EXPECT_EQ(bound[1].colorLoadAction[0], kGfxLoadActionLoad);
    EXPECT_EQ(bound[2].colorLoadAction[0], kGfxLoadActionLoad);
    EXPECT_EQ(bound[0].colorStoreAction[0], kGfxStoreActionDontCare);
    EXPECT_EQ(bound[1].colorStoreAction[0], kGfxStoreActionStore) << "later subpasses keep what earlier ones wrote";
    // The packed target element was left at its default here, and it unpacks to face 0.
    EXPECT_EQ(bound[0].cubemapFace, 0);
    EXPECT_EQ(device.Count(kGfxSlotClear), 1u);
    // A colour-only clear gives 1, against 7 in the emulation test, where depth and stencil are
    // cleared as well.
    EXPECT_EQ(device.Last(kGfxSlotClear).ints[0], 1);
    device.DestroyRenderSurface(color);
}
} // namespace
