/*
 * Runs the client in its different modes and checks that callers cannot tell them apart, except in
 * timing. Mode 0 uses the real device directly, mode 1 puts a client in front of it, and mode 2
 * adds a render thread fed through a ring. The tests cover creation and teardown, equal call
 * records in all three modes, getters that answer without waiting, pacing, fences, ownership of
 * the device, calls that wait for a result, and cached state objects. With a render thread the
 * recorded calls are read after settling, or while that thread is held or has given up the device.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Support/BlockingGfxDevice.h"

namespace
{
std::string g_ConsoleText;
// Appends, so that several prints during one creation end up in one text. A message longer than
// 511 characters would be cut to fit the buffer.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_ConsoleText += buffer;
    return 0;
}

using GfxDeviceClientTest = ThreadedDeviceTest;

TEST_F(GfxDeviceClientTest, CreationInEveryModeAndTheLabelsBalance)
{
    struct Case
    {
        int mode;
        bool client, thread;
        const char* message;
    };
    // Modes 0 and 4 hand back the real device itself and print nothing. Mode 1 makes a client
    // without a thread, and modes 2 and 3 both make one with a thread.
    const Case cases[] = {
        {0, false, false, ""},
        {4, false, false, ""},
        {1, true, false, "GfxDevice: creating device client; threaded=0\n"},
        {2, true, true, "GfxDevice: creating device client; threaded=1\n"},
        {3, true, true, "GfxDevice: creating device client; threaded=1\n"},
    };
    // A first client makes what lives once per process; the captured text keeps its capacity.
    Create(1);
    Destroy();
    g_ConsoleText.reserve(4096);
    for (const Case& c : cases)
    {
        // The counters start before the creation and are read after the destruction, so memory
        // still held under either label shows up as a live count.
        LabelAllocationCounter device(kMemGfxDevice);
        LabelAllocationCounter thread(kMemGfxThread);
        g_ConsoleText.clear();
        // The hook is swapped for the creation alone and put back before the first check, so that
        // other output does not get into the compared text.
        const ConsolePrintHook savedHook = GetConsolePrintHook();
        SetConsolePrintHook(&CaptureConsole);
        GfxDevice* created = Create(c.mode);
        SetConsolePrintHook(savedHook);
        ASSERT_NE(created, nullptr) << c.mode;
        EXPECT_EQ(g_ConsoleText, c.message) << c.mode;
        EXPECT_EQ(created == GetBackendGfxDevice(), !c.client) << c.mode;
        // With a render thread the main thread must not own the real device; in the other modes it
        // must.
        EXPECT_TRUE(IsRealGfxDeviceThreadOwner() == !c.thread) << "the render thread owns the real device in mode " << c.mode;
        if (c.client)
        {
            GfxDeviceClient& client = Client();
            EXPECT_EQ(client.IsThreaded(), c.thread);
            EXPECT_EQ(client.GetWorker()->HasThread(), c.thread);
            EXPECT_EQ(client.GetThreadedStream() != nullptr, c.thread) << "the ring exists only with a thread";
            if (c.thread)
            {
                EXPECT_EQ(client.GetThreadedStream()->GetBufferSize(), 8388608u);
            }
            EXPECT_EQ(client.GetRenderer(), kGfxRendererMetal);
            // The creation hook ran once on the main thread, and once on the render thread.
            Real().SetThreadOwner(GetCurrentThreadID());
            size_t onMain = 0, onRender = 0;
            for (const RecordedGfxCall& call : Real().GetCalls())
                if (call.slot == kGfxSlotOnDeviceCreated)
                    (call.ints[0] != 0 ? onRender : onMain) += 1;
            EXPECT_EQ(onMain, 1u);
            EXPECT_EQ(onRender, c.thread ? 1u : 0u);
        }
        // Tears everything down while the counters are still alive; the checks below depend on
        // that order.
        Destroy();
        EXPECT_EQ(GetBackendGfxDevice(), nullptr) << c.mode;
        EXPECT_EQ(device.Live(), 0) << c.mode;
        EXPECT_EQ(thread.Live(), 0) << c.mode;
    }
}

TEST_F(GfxDeviceClientTest, AnUnknownRendererGivesNullAndLeavesNothing)
{
    for (int mode : {0, 1, 2})
    {
        // Once the runtime's initialisations have run (an earlier test in the same process may
        // run them), the first creation in a mode makes that mode's lasting caches; what must not
        // happen is that a failed creation leaves anything more behind.
        EXPECT_EQ(Create(mode, 99), nullptr) << mode;
        LabelAllocationCounter device(kMemGfxDevice);
        LabelAllocationCounter thread(kMemGfxThread);
        // The second failure is the one measured. The first may have filled caches that are meant
        // to stay, which would look like a leak.
        EXPECT_EQ(Create(mode, 99), nullptr) << mode;
        EXPECT_EQ(device.Live(), 0) << mode;
        EXPECT_EQ(thread.Live(), 0) << mode;
        // A failed creation must also give up its hold on the shared declaration cache, which goes
        // away with the last client.
        EXPECT_EQ(GetThreadedVertexDeclarationCache(), nullptr);
    }
}

TEST_F(GfxDeviceClientTest, ClientsShareTheVertexDeclarationCacheAndAttachToNothing)
{
    GfxDeviceClient first(false, kMemGfxDevice);
    ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache();
    ASSERT_NE(cache, nullptr);
    {
        // This client lives for the inner block only. Its end must drop one hold on the cache and
        // not the cache itself.
        GfxDeviceClient second(false, kMemGfxDevice);
        EXPECT_EQ(GetThreadedVertexDeclarationCache(), cache);
    }
    EXPECT_EQ(GetThreadedVertexDeclarationCache(), cache) << "the first client still holds it";
    // No real device is attached, so the 3 has nowhere to take effect: the getter still answers 1,
    // the renderer is the null one and the frame key is 0.
    first.SetMaxBufferedFrames(3);
    first.AttachRealDevice(nullptr);
    EXPECT_EQ(first.GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(first.GetMaxBufferedFrames(), 1);
    EXPECT_EQ(first.GetFrameKey(), 0u);
}

// The scripted calls of the equivalence check: every record shape once or more.
void RunScript(GfxDevice& d, std::vector<uint8_t>& bigPixels, std::vector<uint8_t>& referencedPixels)
{
    // One element changes between the calls, so the world, view and projection matrices all differ
    // and a mix-up would show in the record.
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = 3.0f;
    d.SetWorldMatrix(m);
    m[13] = -2.0f;
    d.SetViewMatrix(m);
    m[0] = 0.5f;
    d.SetProjectionMatrix(m);
    d.SetViewport(RectInt{1, 2, 300, 200});
    d.SetScissorRect(RectInt{4, 5, 60, 70});
    d.DisableScissor();
    d.SetWireframe(true);
    d.SetSRGBWrite(true);
    d.SetUserBackfaceMode(true);
    d.SetForceCullMode(1);
    d.SetOddNegativeScale(true);
    d.SetInvertProjectionMatrix(true);
    d.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 7);
    GfxBlendState blend;
    blend.sourceBlend = 5;
    // The state object comes from the device under test, so its address depends on the mode. The
    // comparison therefore counts pointers and does not look at their values.
    d.SetBlendState(d.CreateBlendState(blend));
    GfxDepthState depth;
    depth.depthFunction = 2;
    d.SetDepthState(d.CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    d.SetStencilState(d.CreateStencilState(stencil), 3);
    GfxRasterState raster;
    raster.depthBias = 4;
    d.SetRasterState(d.CreateRasterState(raster));
    GfxTextureParam textures[2];
    textures[0].textureID = TextureID(21);
    textures[1].textureID = TextureID(22);
    textures[1].bindPoint = 1;
    d.SetTextures(1, 2, textures);
    GfxTextureSamplingParams sampling;
    sampling.anisotropy = 4;
    d.SetTextureParams(TextureID(21), sampling);
    // These bytes live on the script's stack. With a render thread the commands may run after the
    // script has returned, so the client must have copied them by then.
    const uint8_t vertices[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GfxBufferDesc desc;
    desc.size = sizeof(vertices);
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = d.CreateBuffer(desc, vertices, 0);
    d.UpdateBuffer(buffer, vertices, 0);
    // Writes the middle of the buffer, bytes 8 to 23. The write is ended only if it gave memory.
    if (uint8_t* write = static_cast<uint8_t*>(d.BeginBufferWrite(buffer, 8, 16)))
    {
        std::memset(write, 0x5A, 16);
        d.EndBufferWrite(buffer, 16);
    }
    VertexStreamSource streams[1] = {{buffer, 12}};
    DrawBuffersRange range;
    range.vertexCount = 4;
    d.DrawBuffers(nullptr, 2, streams, 1, &range, 1, nullptr, 0x3);
    const uint8_t pixels[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    d.UploadTexture2D(TextureID(21), 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0);
    // 1024 x 1024 x 4 is 4194304 and the vector holds one byte more. That is just past half of the
    // 8388608-byte ring, so with a render thread the data goes in chunks instead of inline.
    d.UploadTexture2D(TextureID(22), 2, bigPixels.data(), bigPixels.size(), 1024, 1024, 4, 1, 0);
    // Both vectors belong to the caller and outlive the settling of the calls, so a command that
    // carries no more than the pointer still finds its pixels.
    d.UploadTexture2D(TextureID(23), 2, referencedPixels.data(), referencedPixels.size(), 4, 4, 4, 1, 1);
    d.UploadTextureSubData2D(TextureID(21), pixels, 8, 0, RectInt{0, 0, 1, 2}, 4);
    d.UploadTextureCube(TextureID(24), pixels, sizeof(pixels), 4, 1, 4, 1, 0);
    d.UploadTexture3D(TextureID(25), pixels, sizeof(pixels), 2, 2, 1, 4, 1, 0);
    RenderTargetSetup setup;
    setup.colorCount = 1;
    // The surfaces are asked from the device under test, because a client hands out its own and
    // not the real ones.
    setup.color[0] = d.GetBackBufferColorSurface();
    setup.depth = d.GetBackBufferDepthSurface();
    d.SetRenderTargets(setup);
    d.SetTextureName(TextureID(21), "albedo");
    d.SetBufferName(buffer, "vertices");
    d.BeginFrame();
    d.EndFrame();
    d.PresentFrame();
    d.DeleteTexture(TextureID(25));
    // Deleted after its last use; the commands run in order, so the real buffer still exists for
    // the draw and the naming above.
    d.DeleteBuffer(buffer);
    d.SetGlobalDepthBias(1.5f, 2.5f);
}

// What a call did, without the addresses, which differ between the arrangements.
struct CallShape
{
    int slot;
    std::vector<int64_t> ints;
    std::vector<float> floats;
    // How many pointers the call had, not which ones.
    size_t pointers;
    std::vector<uint8_t> bytes;
    bool operator==(const CallShape& o) const
    {
        return slot == o.slot && ints == o.ints && floats == o.floats && pointers == o.pointers && bytes == o.bytes;
    }
};

std::vector<CallShape> Shapes(const std::vector<RecordedGfxCall>& calls)
{
    std::vector<CallShape> shapes;
    // The bytes of a render-target call hold surface addresses, which differ from mode to mode, so
    // they are left out. The slot, the numbers and the pointer count of that call are still
    // compared.
    for (const RecordedGfxCall& c : calls)
        shapes.push_back({c.slot, c.ints, c.floats, c.pointers.size(), c.slot == kGfxSlotSetRenderTargetsImpl ? std::vector<uint8_t>() : c.bytes});
    return shapes;
}

TEST_F(GfxDeviceClientTest, EveryModeRecordsTheSameCalls)
{
    std::vector<uint8_t> bigPixels(4194305);
    for (size_t i = 0; i < bigPixels.size(); ++i)
        bigPixels[i] = uint8_t(i * 31 + 7);
    std::vector<uint8_t> referencedPixels(64, 0x77);
    std::vector<CallShape> direct;
    for (int mode : {0, 1, 2})
    {
        ASSERT_NE(Create(mode), nullptr);
        if (mode != 2)
            Real().ClearCalls();
        else
        {
            // Creation leaves work for the render thread. Without this wait it could still be
            // recording while the list is cleared, and startup calls would end up in the
            // comparison.
            m_Device->Finish();
            Real().ClearCalls(); // the render thread waits for commands
        }
        RunScript(*m_Device, bigPixels, referencedPixels);
        // Settled before the device is destroyed and before the pixel vectors go away, so that
        // each command has run and been recorded.
        const std::vector<CallShape> shapes = Shapes(SettledCalls());
        if (mode == 0)
        {
            direct = shapes;
            // Guards the comparison itself: if the direct run recorded nothing, empty lists would
            // match in the other modes.
            EXPECT_GT(direct.size(), 30u);
        }
        else
        {
            // The lengths must agree first, because the loop uses one index for both lists.
            ASSERT_EQ(shapes.size(), direct.size()) << "mode " << mode;
            for (size_t i = 0; i < shapes.size(); ++i)
                EXPECT_TRUE(shapes[i] == direct[i]) << "mode " << mode << ", call " << i << " (slot " << shapes[i].slot << " vs "
                                                    << direct[i].slot << ")";
        }
        Destroy();
    }
}

TEST_F(GfxDeviceClientTest, GettersAnswerAtOnceWhileTheRenderThreadIsHeld)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    // Three states are told apart: -1 before the scissor was ever set, 1 after a rectangle was set
    // and 0 after it was disabled.
    EXPECT_EQ(client.GetScissorEnabledState(), -1);
    // The hold is armed before the flush is sent, and the wait makes sure the render thread has
    // really stopped inside it. From here on the getters cannot be answered by that thread, and a
    // call that waited for it would hang.
    Real().HoldNextFlush();
    client.Flush();
    Real().WaitUntilHeld();
    client.SetViewport(RectInt{1, 2, 3, 4});
    client.SetScissorRect(RectInt{5, 6, 7, 8});
    EXPECT_EQ(client.GetScissorEnabledState(), 1);
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_EQ(client.GetScissorEnabledState(), 0);
    client.SetWireframe(true);
    client.SetSRGBWrite(true);
    client.SetGlobalDepthBias(1.0f, 2.0f);
    client.SetInvertProjectionMatrix(true);
    RenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = client.GetBackBufferColorSurface();
    setup.depth = client.GetBackBufferDepthSurface();
    client.SetRenderTargets(setup);
    EXPECT_EQ(client.GetViewport().width, 3);
    EXPECT_EQ(client.GetScissorRect().x, 5);
    EXPECT_TRUE(client.GetWireframe());
    EXPECT_TRUE(client.GetSRGBWrite());
    float bias = 0, slope = 0;
    client.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
    EXPECT_TRUE(client.GetInvertProjectionMatrix());
    // The client answers with its own surface objects, the same ones it was given.
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), client.GetBackBufferColorSurface());
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
    // The render thread is stopped, so its record can be read here, and a count of 0 proves that
    // the values above came from the client.
    EXPECT_EQ(Real().Count(kGfxSlotSetViewport), 0u) << "the render thread has not run them yet";
    // Has to come before the settling, which waits for the render thread and would otherwise never
    // return.
    Real().Release();
    const std::vector<RecordedGfxCall> calls = SettledCalls();
    EXPECT_EQ(Real().Count(kGfxSlotSetViewport), 1u);
}

TEST_F(GfxDeviceClientTest, PresentsPaceTheMainThreadOneFrameAhead)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    // Two presents without a frame start ask for one signal; the next frame start takes it.
    client.PresentFrame();
    client.PresentFrame();
    client.BeginFrame();
    client.EndFrame();
    client.PresentFrame();
    // Takes the signal asked for by the present just above. Reaching the next line is part of the
    // check, for a frame start whose signal was not requested would wait forever.
    client.BeginFrame();
    SettledCalls();
    EXPECT_EQ(Real().Count(kGfxSlotPresentFrame), 3u);
    EXPECT_EQ(Real().Count(kGfxSlotBeginFrame), 2u);
}

TEST_F(GfxDeviceClientTest, FencesSkipZeroAndRefuseOnesNeverHandedOut)
{
    // Adding 1 to 0xFFFFFFFF wraps to 0, which stands for no fence, so the numbering goes on at 1.
    EXPECT_EQ(GfxDeviceClient::NextCPUFenceAfter(0xFFFFFFFFu), 1u);
    EXPECT_EQ(GfxDeviceClient::NextCPUFenceAfter(0), 1u);
    ASSERT_NE(Create(1), nullptr);
    EXPECT_EQ(m_Device->InsertCPUFence(), 0u) << "no render thread, no fences";
    // Must return at once, since without a render thread nobody would ever reach fence 5.
    m_Device->WaitOnCPUFence(5);
    Destroy();
    ASSERT_NE(Create(2), nullptr);
    const CPUFence first = m_Device->InsertCPUFence();
    const CPUFence second = m_Device->InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(m_Device->GetNextCPUFence(), 3u);
    m_Device->WaitOnCPUFence(second);
    // The wait returned because the render thread had passed fence 2, which also covers fence 1.
    EXPECT_EQ(Client().GetWorker()->GetExecutedCPUFence(), 2u);
    LogCapture log;
    // Fence 3 is the next to be handed out but is not in the stream yet. Waiting for it would not
    // end, so the call logs the problem and returns.
    m_Device->WaitOnCPUFence(3);
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
}

TEST_F(GfxDeviceClientTest, NestedOwnershipHandsTheDeviceOverOnceEachWay)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    // Lets the startup hand-overs finish, so that the baseline taken next does not change by
    // itself.
    SettledCalls();
    const size_t handOvers = Real().Count(kGfxSlotSetThreadOwner);
    client.AcquireThreadOwnership();
    // The second acquire only deepens the nesting. The device changes hands at the first acquire
    // and at the last release.
    client.AcquireThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    EXPECT_FALSE(client.IsSerializing());
    client.SetViewport(RectInt{0, 0, 8, 8}); // forwarded on this thread
    // Can be checked without settling, because the call ran on this thread and did not go through
    // the stream.
    EXPECT_EQ(Real().Count(kGfxSlotSetViewport), 1u);
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing()) << "until the outermost release";
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    SettledCalls();
    EXPECT_EQ(Real().Count(kGfxSlotSetThreadOwner), handOvers + 2) << "one hand-over each way";
    EXPECT_EQ(client.GetNativeBufferPointer(nullptr), nullptr);
    EXPECT_EQ(Real().Count(kGfxSlotSetThreadOwner), handOvers + 2) << "a null buffer needs no round trip";
    // This getter needs the real device, so it takes ownership and gives it back: two more
    // hand-overs, four in all since the baseline.
    client.GetNativeDevicePointer();
    EXPECT_EQ(Real().Count(kGfxSlotSetThreadOwner), handOvers + 4);
}

TEST_F(GfxDeviceClientTest, SynchronousCallsReturnWhatTheRenderThreadWrote)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    // Filled with 0xEE, which the test device does not produce. The 16 zeros found afterwards, 2 x
    // 2 pixels of 4 bytes, must have been written during the call.
    std::vector<uint8_t> rgba(16, 0xEE);
    EXPECT_TRUE(client.CaptureScreenshot(rgba.data(), RectInt{0, 0, 2, 2}));
    EXPECT_EQ(rgba, std::vector<uint8_t>(16, 0)) << "the render thread filled the buffer before the call returned";
    EXPECT_FALSE(client.CaptureScreenshot(nullptr, RectInt{0, 0, 2, 2}));
    const SparseTextureInfo info = client.CreateSparseTexture(TextureID(9), 256, 256, 4, 1);
    EXPECT_EQ(info.tileWidth, 128);
    EXPECT_EQ(info.tileHeight, 64);
    // Program creation from the main thread runs on the render thread through the request queue.
    dynamic_array<uint8_t> source(kMemTempAlloc);
    source.resize_initialized(24);
    alignas(16) uint8_t createInfo[64] = {};
    GpuProgram* program = client.CreateGpuProgram(3, source, *reinterpret_cast<GpuProgramCreateInfo*>(createInfo));
    EXPECT_EQ(program, BlockingGfxDevice::FakeProgram());
    // The program was made on another thread, although the call returned its result here like an
    // ordinary function.
    EXPECT_NE(Real().GetProgramThread(), GetCurrentThreadID());
    EXPECT_EQ(Real().GetProgramSourceSize(), 24u);
    EXPECT_TRUE(client.GetWorker()->GetProgramRequests()->IsEmpty()) << "the request was taken off the queue";
    // From the owning thread it forwards.
    client.AcquireThreadOwnership();
    // The same call again, now with the device owned by this thread. It must not be queued,
    // because the render thread has handed the device over.
    client.CreateGpuProgram(3, source, *reinterpret_cast<GpuProgramCreateInfo*>(createInfo));
    EXPECT_EQ(Real().GetProgramThread(), GetCurrentThreadID());
    client.ReleaseThreadOwnership();
}

TEST_F(GfxDeviceClientTest, StateObjectsAreCachedByDescription)
{
    GfxDeviceClient client(false, kMemGfxDevice);
    ThreadedStreamBuffer capture(ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc);
    client.CaptureCommandsForTesting(&capture);
    GfxBlendState blend;
    DeviceBlendState* first = client.CreateBlendState(blend);
    // The size of one creation record, which is the measure for the two checks that follow.
    const uint32_t afterFirst = capture.GetAllocatedSize();
    EXPECT_EQ(client.CreateBlendState(blend), first);
    EXPECT_EQ(capture.GetAllocatedSize(), afterFirst) << "an equal description writes nothing";
    // A difference in the last field alone must give a new object, so the lookup has to compare
    // the description to its end.
    blend.separateMRTBlend = 1; // the last word
    DeviceBlendState* second = client.CreateBlendState(blend);
    EXPECT_NE(second, first);
    // Two different descriptions, two records of equal size; the repeated request in between added
    // none.
    EXPECT_EQ(capture.GetAllocatedSize(), 2 * afterFirst);
    GfxStencilState stencil;
    stencil.readMask = 1;
    EXPECT_NE(reinterpret_cast<void*>(client.CreateStencilState(stencil)), reinterpret_cast<void*>(client.CreateStencilState(GfxStencilState())));
    // The capture stream is destroyed before the client, so the client must stop using it first.
    client.CaptureCommandsForTesting(nullptr);
    uint32_t id = 0;
    std::memcpy(&id, capture.GetReadDataPointer(), 4);
    EXPECT_EQ(id, uint32_t(kGfxCmd_CreateBlendState));
}

TEST_F(GfxDeviceClientTest, MismatchedColorAndDepthSizesAreReportedAndStillBound)
{
    ASSERT_NE(Create(1), nullptr);
    GfxDevice& d = *m_Device;
    RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(30), 64, 64, 1, 1, 4, 0, 0);
    // The colour surface is 64 x 64 and this one is 32 x 32. The mismatch is worth one message but
    // does not stop the binding.
    RenderSurfaceBase* depth = d.CreateRenderDepthSurface(TextureID(31), 32, 32, 1, 1, 0, 0, 0);
    RenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    LogCapture log;
    d.SetRenderTargets(setup);
    EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    EXPECT_EQ(d.GetActiveRenderColorSurface(0), color);
    // The two devices hold different objects for the same target: the client keeps its own surface
    // and the real device gets that surface's counterpart.
    EXPECT_EQ(Real().GetActiveRenderColorSurface(0), d.GetRealRenderSurface(color)) << "bound on the real device too";
    // A null depth entry binds the real back buffer's depth.
    setup.depth = nullptr;
    setup.color[0] = d.GetBackBufferColorSurface();
    d.SetRenderTargets(setup);
    EXPECT_EQ(Real().GetActiveRenderDepthSurface(), Real().GetBackBufferDepthSurface());
    // Both surfaces were replaced by the back buffer's above, so neither is still bound when it is
    // destroyed.
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
}
} // namespace
