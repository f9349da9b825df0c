/*
 * Puts a threaded device client under load in front of a device that records its calls. One test
 * sends the same seeded command sequence directly and through a client with a small ring, then
 * compares the calls both devices recorded, in order. The other checks that ordinary commands
 * allocate nothing under two memory labels. Both end in the same order: the client is deleted, the
 * earlier real device is set again, and the calling thread takes its ownership back.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Fails the run when the guarded work makes no progress for 30 seconds (a dead-lock cannot be
// recovered from: the process ends with the failure printed).
class ProgressWatchdog
{
public:
    ProgressWatchdog()
        : m_Thread([this] {
            std::unique_lock<std::mutex> lock(m_Mutex);
            uint64_t seen = m_Progress;
            while (!m_Done)
            {
                // The wait releases the mutex, so Step can get in. It returns false only if the
                // predicate is still false after 30 s; a step wakes it, and the next round starts
                // a new 30 s from the new count.
                if (!m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_Done || m_Progress != seen; }))
                {
                    std::fprintf(stderr, "watchdog: no progress for 30 s after %llu steps\n", static_cast<unsigned long long>(seen));
                    std::abort();
                }
                seen = m_Progress;
            }
        })
    {
    }
    ~ProgressWatchdog()
    {
        {
            // The flag is set under the mutex so that it cannot change between the thread's test
            // of the predicate and its sleep. Otherwise the notification could be missed and the
            // join would sit out the rest of the 30 s.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    void Step()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Progress;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_Progress = 0;
    bool m_Done = false;
    // Declared last because members are initialised in declaration order: the thread starts in the
    // constructor and uses the mutex, the condition and both values at once.
    std::thread m_Thread;
};

// A threaded client on a ring of the given size in front of `real`, made as creation makes it.
GfxDeviceClient* NewThreadedClient(GfxDevice* real, uint32_t ringSize)
{
    GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kMemGfxDevice, ringSize);
    // The real device is set on the worker, the client and globally before the thread starts, so
    // the render thread has a device from its first command.
    client->GetWorker()->SetRealDevice(real);
    client->AttachRealDevice(real);
    SetRealGfxDevice(real);
    client->GetWorker()->StartThread();
    return client;
}

// The part of a recorded call that the runs must share. Floats are compared exactly, since both
// runs pass on the same values and compute nothing new from them.
struct Shape
{
    int slot;
    std::vector<int64_t> ints;
    std::vector<float> floats;
    std::vector<uint8_t> bytes;
    bool operator==(const Shape& o) const { return slot == o.slot && ints == o.ints && floats == o.floats && bytes == o.bytes; }
};

// Leaves out calls that belong to running with a thread, such as the Finish that only the threaded
// run issues, so the rest can be compared index by index.
std::vector<Shape> ShapesOf(const RecordingGfxDevice& device)
{
    std::vector<Shape> shapes;
    for (const RecordedGfxCall& c : device.GetCalls())
        if (c.slot != kGfxSlotSetThreadOwner && c.slot != kGfxSlotOnDeviceCreated && c.slot != kGfxSlotFinish)
            shapes.push_back({c.slot, c.ints, c.floats, c.bytes});
    return shapes;
}

// The same pseudo-random commands on any device: small state, arrays, and uploads from a few
// bytes to blocks past half of a 64 KiB ring.
void RunRandomCommands(GfxDevice& d, uint32_t seed, int count, ProgressWatchdog* watchdog)
{
    // The generator's sequence is fixed by the standard for a given seed, and the draws are
    // reduced with plain remainders, so both runs make the same choices. An extra draw in one
    // branch would shift every later command.
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(48 * 1024);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 131 + 17);
    std::vector<GfxTextureParam> textures(3000);
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i].textureID = TextureID(uint32_t(i + 1));
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t pick = random() % 100;
        if (pick < 40)
        {
            // The loop index goes into the command, so a lost, repeated or swapped matrix shows as
            // a mismatch. Floats hold integers of this size exactly.
            m[12] = float(i);
            d.SetWorldMatrix(m);
        }
        else if (pick < 60)
            d.SetViewport(RectInt{int(i), 1, 2, 3});
        else if (pick < 75)
            d.Clear(kGfxClearColor, ColorRGBAf(float(i & 255), 0, 0, 1), 1.0f, int(i & 7));
        else if (pick < 90)
            d.SetWireframe((i & 1) != 0);
        else if (pick < 97)
        {
            // Arrays up to 48,000 bytes: more than the free space of a busy 64 KiB ring.
            const int n = 1 + int(random() % textures.size());
            d.SetTextures(int(i & 3), n, textures.data());
        }
        else
        {
            // Sizes run from 1 to 49,152 bytes.
            const size_t size = 1 + random() % pixels.size();
            d.UploadTexture2D(TextureID(uint32_t(i)), 2, pixels.data(), size, 16, 16, 4, 1, 0);
        }
        // Steps at i = 0, 1024, 2048 and so on: 98 steps for 100,000 commands.
        if (watchdog != nullptr && (i & 1023) == 0)
            watchdog->Step();
    }
}

TEST(ThreadedGfxDeviceStress, ASmallRingCarriesRandomCommandsLikeTheDirectDevice)
{
    constexpr int kCommands = 100000;
    constexpr uint32_t kSeed = 61;
    RecordingGfxDevice direct(kGfxRendererMetal);
    RunRandomCommands(direct, kSeed, kCommands, nullptr);
    const std::vector<Shape> expected = ShapesOf(direct);
    direct.ClearCalls();

    GfxDevice* previousReal = GetBackendGfxDevice();
    RecordingGfxDevice* real = static_cast<RecordingGfxDevice*>(RecordingGfxDevice::Create(kGfxRendererMetal));
    GfxDeviceClient* client = NewThreadedClient(real, 64 * 1024);
    {
        // The scope also covers Finish, so a hang while the ring drains ends the run as well.
        ProgressWatchdog watchdog;
        RunRandomCommands(*client, kSeed, kCommands, &watchdog);
        client->Finish();
    }
    EXPECT_GT(client->GetThreadedStream()->GetWriterWaitCount(), 0u) << "the ring was full at times";
    const std::vector<Shape> got = ShapesOf(*real);
    // The loop below indexes both lists by the size of one, so the sizes must agree first.
    ASSERT_EQ(got.size(), expected.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < got.size() && mismatches < 5; ++i)
    {
        if (!(got[i] == expected[i]))
        {
            ADD_FAILURE() << "call " << i << ": slot " << got[i].slot << " vs " << expected[i].slot;
            ++mismatches;
        }
    }
    ONDREL_DELETE(client, kMemGfxDevice);
    SetRealGfxDevice(previousReal);
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
}

// Takes the ordinary commands without recording them (recording allocates).
class QuietGfxDevice final : public RecordingGfxDevice
{
public:
    QuietGfxDevice() : RecordingGfxDevice(kGfxRendererMetal) {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetViewport(const RectInt&) override {}
    void SetWireframe(bool) override {}
};

TEST(ThreadedGfxDeviceStress, OrdinaryCommandsAllocateNothing)
{
    GfxDevice* previousReal = GetBackendGfxDevice();
    GfxDeviceClient* client = NewThreadedClient(ONDREL_NEW(QuietGfxDevice, kMemGfxDevice)(), 1024 * 1024);
    // The state is created and the ring drained before the counters start, so that set-up
    // allocations are not counted.
    const DeviceStencilState* stencil = client->CreateStencilState(GfxStencilState());
    Matrix4x4f m;
    m.SetIdentity();
    client->Finish();
    {
        LabelAllocationCounter device(kMemGfxDevice);
        LabelAllocationCounter thread(kMemGfxThread);
        for (int i = 0; i < 1000; ++i)
        {
            client->SetWorldMatrix(m);
            client->SetStencilState(stencil, i & 255);
            client->SetViewport(RectInt{0, 0, i, i});
            client->SetWireframe((i & 1) != 0);
        }
        EXPECT_EQ(device.Live(), 0);
        EXPECT_EQ(thread.Live(), 0);
    }
    client->Finish();
    ONDREL_DELETE(client, kMemGfxDevice);
    SetRealGfxDevice(previousReal);
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
}
} // namespace
