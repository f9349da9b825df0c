// The system's set-up and services: supported formats, results' texts, the no-device output,
// memory through the installed callbacks, and file-callback failures reaching a sound's open state.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

using namespace audiokittest;

namespace
{
TEST(AudioKitSystem, ResultTextsAndSetUpChecks)
{
    EXPECT_STREQ(AudioKitResultString(AUDIOKIT_OK), "No error.");
    // A code outside the known results, above or below, must still give a text, not a null pointer
    // or a read past a table.
    EXPECT_STREQ(AudioKitResultString(96), "Unknown error.");
    EXPECT_STREQ(AudioKitResultString(-1), "Unknown error.");
    for (int code : {10, 19, 20, 22, 23, 25, 33, 36, 37, 43, 54, 60, 80})
        EXPECT_EQ(std::string(AudioKitResultString(code)).find("Reserved"), std::string::npos) << code;
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    // 47999 lies between rates that are accepted, so a plain range check would not be enough to
    // refuse it.
    for (int rate : {7999, 47999, 0, 384000, 500000})
        EXPECT_EQ(system->setSoftwareFormat(rate, AUDIOKIT_SOUND_FORMAT_PCMFLOAT, 0, 8, AUDIOKIT_RESAMPLER_LINEAR), AUDIOKIT_ERR_INVALID_PARAM) << rate;
    // The calls replace one another; the last, 192000, stays in force and is read back after init.
    for (int rate : {8000, 22050, 44100, 48000, 96000, 192000})
        EXPECT_EQ(system->setSoftwareFormat(rate, AUDIOKIT_SOUND_FORMAT_PCM16, 0, 8, AUDIOKIT_RESAMPLER_LINEAR), AUDIOKIT_OK) << rate;
    EXPECT_EQ(system->setDSPBufferSize(8, 4), AUDIOKIT_ERR_INVALID_PARAM);
    // The refused init must leave the system open to set-up, since the output is still chosen and
    // init called again below.
    EXPECT_EQ(system->init(0, 0, nullptr), AUDIOKIT_ERR_INVALID_PARAM);
    EXPECT_EQ(system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE), AUDIOKIT_OK);
    ASSERT_EQ(system->init(16, 0, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(system->setSoftwareChannels(4), AUDIOKIT_ERR_ALREADY_INITIALIZED);
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 192000);
    unsigned int handle = 0;
    // Zeroing the description leaves every field but the name and version empty; the plugin is
    // only registered here and not selected as the output.
    AudioKitOutputDescription plugin{};
    plugin.name = "OndrelAudioRenderer";
    plugin.version = 0x10000;
    EXPECT_EQ(system->registerOutput(&plugin, &handle), AUDIOKIT_OK);
    EXPECT_NE(handle, 0u);
    unsigned int level = 0;
    EXPECT_EQ(AudioKitDebugSetLevel(0x9000000), AUDIOKIT_OK);
    EXPECT_EQ(AudioKitDebugGetLevel(&level), AUDIOKIT_OK);
    EXPECT_EQ(level, 0x9000000u);
    void* data = nullptr;
    // The address of a local serves merely as a distinct pointer to get back.
    system->setUserData(&rate);
    system->getUserData(&data);
    EXPECT_EQ(data, &rate);
    EXPECT_EQ(system->release(), AUDIOKIT_OK);
}

// CI has no sound card: automatic output falls back to no sound, with one log line, and its
// clock runs in real time on the mixer thread.
TEST(AudioKitSystem, NoDeviceGivesTheNoSoundOutputAndOneLogLine)
{
    // Only the variable's presence counts: set to any value, it skips the test.
    if (std::getenv("AUDIOKIT_TEST_HAS_DEVICE"))
        GTEST_SKIP() << "this machine has a sound device";
    // Installed before the system is created, so lines from the driver probe count towards the
    // single one allowed as well.
    KitLog log;
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), AUDIOKIT_OK);
    if (drivers > 0)
    {
        // GTEST_SKIP returns from the test, so the system has to be released first.
        system->release();
        GTEST_SKIP() << "ALSA's default device opens here";
    }
    EXPECT_EQ(system->init(32, 0, nullptr), AUDIOKIT_OK);
    AudioKitOutputType output{};
    system->getOutput(&output);
    EXPECT_EQ(output, AUDIOKIT_OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(log.Lines().size(), 1u);
    unsigned int hi = 0, lo = 0;
    // The bounded poll ends as soon as the clock moves; a clock that stands still runs out of
    // tries and fails the check below instead of hanging the test.
    for (int i = 0; i < 5000000 && lo == 0; ++i)
    {
        system->getDSPClock(&hi, &lo);
        std::this_thread::yield();
    }
    EXPECT_GT(lo, 0u) << "the clock runs";
    EXPECT_EQ(system->release(), AUDIOKIT_OK);
    // When ALSA is asked for by name there is no fallback: init must report the failure. The
    // system still has to be released afterwards.
    AudioKitSystem* explicitAlsa = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&explicitAlsa), AUDIOKIT_OK);
    explicitAlsa->setOutput(AUDIOKIT_OUTPUTTYPE_ALSA);
    EXPECT_EQ(explicitAlsa->init(32, 0, nullptr), AUDIOKIT_ERR_OUTPUT_INIT);
    explicitAlsa->release();
}

// Blocks allocated and not yet freed, by memory type. The counters are atomic because the kit also
// runs threads of its own.
std::atomic<long long> g_AudioKitOutstanding[9];
// This count only rises between resets, so it still shows that a type was used after its blocks
// are freed.
std::atomic<long long> g_AudioKitAllocations[9];
// Types 0 to 8 index their own slot; a 9, for example, goes to slot 3, where the test's check for
// zero finds it.
int AudioKitTypeSlot(AudioKitMemoryType type)
{
    return type <= 8 ? static_cast<int>(type) : 3; // slot 3 is never a type: anything else lands there
}
void* CountingAlloc(unsigned int size, AudioKitMemoryType type)
{
    g_AudioKitOutstanding[AudioKitTypeSlot(type)]++;
    g_AudioKitAllocations[AudioKitTypeSlot(type)]++;
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32 and 16
    // stay 16.
    return std::aligned_alloc(16, (size + 15u) & ~15u);
}
// Null means failure and leaves the old block valid, as with std::realloc; nothing is counted.
void* CountingRealloc(void*, unsigned int, AudioKitMemoryType)
{
    return nullptr;
}
// The type must be the one given at allocation. Otherwise one slot would end above zero and
// another below it, and the final check would fail on both. A null pointer lowers the count too.
void CountingFree(void* p, AudioKitMemoryType type)
{
    g_AudioKitOutstanding[AudioKitTypeSlot(type)]--;
    std::free(p);
}

TEST(AudioKitSystem, EveryAllocationGoesThroughTheCallbacksWithItsType)
{
    TemporaryFolder folder;
    std::vector<float> data(20000, 0.1f);
    WriteWav(folder / "c.wav", data.data(), data.size(), 1, 48000, 16);
    for (auto& c : g_AudioKitOutstanding)
        c = 0;
    for (auto& c : g_AudioKitAllocations)
        c = 0;
    // Callbacks go in while no system lives, so each block is taken and given back through the
    // same pair.
    ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, &CountingAlloc, &CountingRealloc, &CountingFree, AUDIOKIT_MEMORY_ALL), AUDIOKIT_OK);
    {
        // The inner scope destroys the kit, and with it the system, before the outstanding counts
        // are read.
        OfflineKit kit;
        // Changing the callbacks under a live system is refused; blocks taken through one pair
        // could otherwise be freed through another.
        EXPECT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, AUDIOKIT_MEMORY_ALL), AUDIOKIT_ERR_BAD_STATE);
        AudioKitSound* sample = kit.Open(folder / "c.wav");
        // The same file opened as a stream brings in the two stream memory types, which a sample
        // alone would not show.
        AudioKitSound* stream = kit.Open(folder / "c.wav", AUDIOKIT_CREATESTREAM);
        kit.Play(sample);
        kit.Play(stream);
        AudioKitChannelGroup* group = nullptr;
        kit.system->createChannelGroup("g", &group);
        AudioKitDSPDescription d{};
        AudioKitDSP* dsp = nullptr;
        kit.system->createDSP(&d, &dsp);
        group->addDSP(dsp, nullptr);
        kit.Render(4);
        EXPECT_GT(g_AudioKitAllocations[AUDIOKIT_MEMORY_SAMPLEDATA].load(), 0);
        EXPECT_GT(g_AudioKitAllocations[AUDIOKIT_MEMORY_STREAM_DECODE].load(), 0);
        EXPECT_GT(g_AudioKitAllocations[AUDIOKIT_MEMORY_STREAM_FILE].load(), 0);
        EXPECT_GT(g_AudioKitAllocations[AUDIOKIT_MEMORY_DSP_BUFFER].load(), 0);
        EXPECT_GT(g_AudioKitAllocations[AUDIOKIT_MEMORY_NORMAL].load(), 0);
        EXPECT_EQ(g_AudioKitAllocations[3].load(), 0);
    }
    // Starting from 1 makes the zeros below prove that the call wrote both values.
    unsigned long long bytes = 1, blocks = 1;
    AudioKitMemoryGetStats(&bytes, &blocks);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(blocks, 0u);
    for (int type = 0; type < 9; ++type)
        EXPECT_EQ(g_AudioKitOutstanding[type].load(), 0) << "memory type " << type;
    // This puts the default allocator back for later tests in the process, and is possible only
    // now that the system is gone.
    ASSERT_EQ(AudioKitMemoryInitialize(nullptr, 0, nullptr, nullptr, nullptr, AUDIOKIT_MEMORY_ALL), AUDIOKIT_OK);
}

// File callbacks over a byte string, failing as each case asks.
struct FailingFile
{
    // Each handle has its own copy of the bytes and its own position, so handles open at once do
    // not disturb one another.
    std::string bytes;
    size_t position = 0;
};
AudioKitResult g_AudioKitFailWith = AUDIOKIT_OK;
std::string g_AudioKitFileBytes;

// Only the not-found case fails here; the other failures open normally and show up on the first
// read. The handle is owned by the kit until it calls FailingClose.
AudioKitResult FailingOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    if (g_AudioKitFailWith == AUDIOKIT_ERR_FILE_NOTFOUND)
        return AUDIOKIT_ERR_FILE_NOTFOUND;
    auto* file = new FailingFile{g_AudioKitFileBytes, 0};
    *size = static_cast<unsigned int>(file->bytes.size());
    *handle = file;
    return AUDIOKIT_OK;
}
AudioKitResult FailingClose(void* handle, void*)
{
    delete static_cast<FailingFile*>(handle);
    return AUDIOKIT_OK;
}
AudioKitResult FailingRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* file = static_cast<FailingFile*>(handle);
    if (g_AudioKitFailWith == AUDIOKIT_ERR_FILE_BAD || g_AudioKitFailWith == AUDIOKIT_ERR_INTERNAL)
    {
        *read = 0;
        return g_AudioKitFailWith;
    }
    // FILE_EOF: the data stops after 40 bytes, answered with a partial count.
    const size_t end = g_AudioKitFailWith == AUDIOKIT_ERR_FILE_EOF ? std::min<size_t>(40, file->bytes.size()) : file->bytes.size();
    // With the data cut at 40, a read of 20 from position 30 gives 10 bytes. A position past the
    // end gives 0, where a bare unsigned subtraction would wrap to a huge count.
    const size_t n = std::min<size_t>(size, end > file->position ? end - file->position : 0);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *read = static_cast<unsigned int>(n);
    // Any short count is answered with end of file, also in the case without failure; a read that
    // ends exactly on the last byte is still OK.
    return n < size ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
}
// The position is taken unchecked, as FailingRead answers one past the end with zero bytes.
AudioKitResult FailingSeek(void* handle, unsigned int position, void*)
{
    static_cast<FailingFile*>(handle)->position = position;
    return AUDIOKIT_OK;
}

TEST(AudioKitSystem, FileCallbackFailuresReachTheOpenStateAsError)
{
    TemporaryFolder folder;
    std::vector<float> data(20000, 0.1f);
    WriteWav(folder / "c.wav", data.data(), data.size(), 1, 48000, 16);
    g_AudioKitFileBytes = ReadFile(folder / "c.wav");
    OfflineKit kit;
    ASSERT_EQ(kit.system->setFileSystem(&FailingOpen, &FailingClose, &FailingRead, &FailingSeek, nullptr, nullptr, 0), AUDIOKIT_OK);
    for (AudioKitResult failure : {AUDIOKIT_ERR_FILE_NOTFOUND, AUDIOKIT_ERR_FILE_EOF, AUDIOKIT_ERR_FILE_BAD, AUDIOKIT_ERR_INTERNAL})
    {
        SCOPED_TRACE(failure);
        g_AudioKitFailWith = failure;
        AudioKitSound* sound = nullptr;
        // A non-blocking create succeeds even when the file cannot be opened; the failure only
        // shows in the open state. FailingOpen ignores the name.
        ASSERT_EQ(kit.system->createSound("resource", AUDIOKIT_CREATESAMPLE | AUDIOKIT_NONBLOCKING, nullptr, &sound), AUDIOKIT_OK);
        AudioKitOpenState state = AUDIOKIT_OPENSTATE_OPENING;
        for (int i = 0; i < 2000000 && state == AUDIOKIT_OPENSTATE_OPENING; ++i)
        {
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            std::this_thread::yield();
        }
        EXPECT_EQ(state, AUDIOKIT_OPENSTATE_ERROR);
        sound->release();
    }
    // Through the same callbacks, a whole file opens.
    g_AudioKitFailWith = AUDIOKIT_OK;
    AudioKitSound* sound = nullptr;
    // Without the non-blocking flag the open is complete on return, so the length can be read at
    // once.
    ASSERT_EQ(kit.system->createSound("resource", AUDIOKIT_CREATESAMPLE, nullptr, &sound), AUDIOKIT_OK);
    unsigned int length = 0;
    sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
    EXPECT_EQ(length, 20000u);
}

// The counters sit outside the test because the hooks are plain function pointers, and a lambda
// turned into one cannot capture locals.
std::atomic<int> g_AudioKitThreadStarts{0}, g_AudioKitThreadExits{0};
TEST(AudioKitSystem, ThreadsCallTheHooksOnceAtStartAndExit)
{
    g_AudioKitThreadStarts = 0;
    g_AudioKitThreadExits = 0;
    AudioKitSetThreadHooks([](const char*) { g_AudioKitThreadStarts++; }, [](const char*) { g_AudioKitThreadExits++; });
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_NOSOUND);
    ASSERT_EQ(system->init(8, 0, nullptr), AUDIOKIT_OK);
    // The exit count is read with no wait after this, so release() may return only when the
    // threads have run their exit hooks.
    system->release();
    AudioKitSetThreadHooks(nullptr, nullptr);
    EXPECT_EQ(g_AudioKitThreadStarts.load(), 3) << "mixer, stream and loader";
    EXPECT_EQ(g_AudioKitThreadExits.load(), 3);
}
} // namespace
