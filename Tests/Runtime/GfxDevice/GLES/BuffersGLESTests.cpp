/*
 * Checks GLES data buffers at three depths: as usage tables and pool bookkeeping with no GL
 * context, as exact sequences of GL calls against recording stubs, and as real storage on Mesa.
 * The pool cases drive Acquire, MarkUsed, Release and AdvanceFrame and watch a buffer go from
 * pending to free to pruned. The scripted cases put stubs into a wrapper, make that wrapper
 * current and compare the recorded call texts with the expected ones. The table, pool and scripted
 * cases that overwrite the global graphics caps hold a SavedCaps, because the caps outlive a
 * single case.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using GfxDeviceGLESTesting::GfxDeviceGLESMesa;
using ScriptingTestHarness::LogEntryCapture;

// The global caps as the test found them, restored at the end.
class SavedCaps
{
public:
    // The copy is taken at construction, so the object has to exist before the first change to the
    // caps. As a fixture member it is built before SetUp runs.
    SavedCaps() : m_Saved(std::make_unique<GraphicsCaps>(GetGraphicsCaps())) {}
    ~SavedCaps() { GetGraphicsCaps() = *m_Saved; }

private:
    std::unique_ptr<GraphicsCaps> m_Saved;
};

// ---- usage and upload-target tables ----

TEST(BuffersGLESTables, DataUsageFollowsTheDescription)
{
    struct Case
    {
        uint32_t target;
        int usage;
        int expected;
    };
    // Vertex usages 0, 2 and 3 keep their number and 7 falls back to 1. Index results start at 4,
    // with 2 giving 6 and 3 giving 5. A structured or raw bit leads to 9 even next to the vertex
    // bit, and a target of 0 gives 0 although its usage is 2.
    const Case cases[] = {
        {kGfxBufferTargetVertex, 0, 0}, {kGfxBufferTargetVertex, 2, 2}, {kGfxBufferTargetVertex, 3, 3}, {kGfxBufferTargetVertex, 7, 1},
        {kGfxBufferTargetIndex, 0, 4}, {kGfxBufferTargetIndex, 2, 6}, {kGfxBufferTargetIndex, 3, 5}, {kGfxBufferTargetStructured, 0, 9},
        {kGfxBufferTargetVertex | kGfxBufferTargetRaw, 1, 9}, {0, 2, 0},
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc desc;
        desc.target = c.target;
        desc.usage = c.usage;
        EXPECT_EQ(GetBufferDataUsageGLES(desc), c.expected) << "target " << c.target << " usage " << c.usage;
    }
    // Data usages 1 and 5 are the results for vertex usage 7 and index usage 3 above; both end in
    // the same GL hint.
    EXPECT_EQ(GetDataBufferGLUsage(1), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(GetDataBufferGLUsage(3), static_cast<GLenum>(GL_STATIC_COPY));
    EXPECT_EQ(GetDataBufferGLUsage(5), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(GetDataBufferGLUsage(6), static_cast<GLenum>(GL_STREAM_DRAW));
}

TEST(BuffersGLESTables, AnInvalidUsageIsReportedAndDrawsDynamically)
{
    // The capture has to exist before the call: the report goes to the console, while the caller
    // still gets a valid GL hint.
    GLConsoleCapture console;
    EXPECT_EQ(GetDataBufferGLUsage(11), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    EXPECT_NE(GLConsoleCapture::Text().find("ERROR: Invalid DataBufferGLES usage: 11"), std::string::npos);
    // The upload target has no such fallback. The same number 11 gives the invalid marker, which a
    // caller can tell from a real target.
    EXPECT_EQ(GetDataBufferUploadTarget(11), kInvalidUploadTargetGLES);
}

TEST(BuffersGLESTables, UploadTargetsFollowTheMaliAndCopyBufferRules)
{
    SavedCaps saved;
    struct Case
    {
        bool mali;
        bool copy;
        int usage;
        int expected;
    };
    // With a copy buffer and no Mali flag the copy-write target is chosen. The Mali flag sends
    // usages 1 and 6 to their own array and element-array targets even when copy buffers exist,
    // but usage 8 still takes copy-write. Without copy buffers usage 5 goes to the element array
    // and 0, 9 and 10 to the array target.
    const Case cases[] = {
        {false, true, 0, kGLBufferCopyWrite}, {false, false, 0, kGLBufferArray}, {true, true, 1, kGLBufferArray},
        {false, true, 4, kGLBufferCopyWrite}, {false, false, 5, kGLBufferElementArray}, {true, true, 6, kGLBufferElementArray},
        {true, true, 8, kGLBufferCopyWrite}, {true, false, 9, kGLBufferArray}, {false, true, 3, kGLBufferCopyWrite},
        {false, false, 10, kGLBufferArray},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().gles.isMaliCopy = c.mali;
        GetGraphicsCaps().gles.hasCopyBuffer = c.copy;
        EXPECT_EQ(GetDataBufferUploadTarget(c.usage), c.expected) << "mali " << c.mali << " copy " << c.copy << " usage " << c.usage;
    }
}

// ---- the pool without GL: buffers without storage, completion by the fixed lag ----

class BufferPoolGLESTest : public ::testing::Test
{
protected:
    // With hasSync off the pool derives completion from the frame number alone, so these cases run
    // without a GL context.
    void SetUp() override { GetGraphicsCaps().gles.hasSync = false; }

    // A free buffer of the size, last used in the pool's current frame.
    DataBufferGLES* FreeBuffer(uint64_t size, int usage = kDataBufferVertexStatic)
    {
        // The false argument leaves the buffer without GL storage. Nothing marks it as used, so it
        // can be acquired again in the same frame, which the acquisition case relies on.
        DataBufferGLES* buffer = pool.Acquire(size, usage, false);
        pool.Release(buffer);
        return buffer;
    }

    // Declared before the pool, so the caps are put back only after the pool has been destroyed.
    SavedCaps saved;
    DataBufferPoolGLES pool;
};

TEST_F(BufferPoolGLESTest, AcquisitionTakesAFreeBufferWithinTheTolerance)
{
    // A new pool starts at frame 4 because completion trails by four frames: 4 - 4 = 0 completed,
    // with no underflow in the unsigned numbers.
    EXPECT_EQ(pool.GetCurrentFrame(), 4u);
    EXPECT_EQ(pool.GetLastCompletedFrame(), 0u);
    // The tolerance is half the request: 100 + 50 = 150 is still taken, and the 151 below is one
    // byte too large.
    DataBufferGLES* b150 = FreeBuffer(150);
    EXPECT_EQ(pool.Acquire(100, kDataBufferVertexStatic, false), b150);

    DataBufferGLES* b151 = FreeBuffer(151);
    DataBufferGLES* fresh = pool.Acquire(100, kDataBufferVertexStatic, false);
    EXPECT_NE(fresh, b151);
    EXPECT_EQ(fresh->GetSize(), 100u);
    EXPECT_TRUE(pool.IsFree(b151));

    // A 64-byte buffer serves a request for 10, far beyond half as much again, so the tolerance
    // cannot be measured from the raw 10 bytes.
    DataBufferGLES* b64 = FreeBuffer(64);
    EXPECT_EQ(pool.Acquire(10, kDataBufferVertexStatic, false), b64);
    EXPECT_EQ(pool.Acquire(10, kDataBufferVertexStatic, false)->GetSize(), 64u); // new buffers are at least 64 bytes

    // Usage 9 only at the exact size, and new ones are not rounded up.
    DataBufferGLES* compute = FreeBuffer(101, kDataBufferCompute);
    DataBufferGLES* other = pool.Acquire(100, kDataBufferCompute, false);
    EXPECT_NE(other, compute);
    EXPECT_EQ(other->GetSize(), 100u);
    // The buffer passed over a moment ago stayed in the free list, and a request for exactly 101
    // finds it.
    EXPECT_EQ(pool.Acquire(101, kDataBufferCompute, false), compute);
    // Another usage's list is never searched.
    FreeBuffer(200, kDataBufferIndexStatic);
    // The vertex buffer of 151 bytes is still free but too small for 200, so the pool must make a
    // new one rather than take the index buffer.
    EXPECT_EQ(pool.Acquire(200, kDataBufferVertexStatic, false)->GetUsage(), kDataBufferVertexStatic);
    for (DataBufferGLES* buffer : {b150, fresh, b64, other, compute})
        pool.Release(buffer);
}

TEST_F(BufferPoolGLESTest, WithoutFencesABufferUsedInFrameFIsFreeFourFramesLater)
{
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferVertexDynamic, false);
    // This mark is what makes the released buffer pending; without it the buffer would be free at
    // once, as in the case above.
    buffer->MarkUsed();
    pool.Release(buffer);
    // (frames advanced, pending?) per step
    const bool pendingAfter[] = {true, true, true, false};
    EXPECT_TRUE(pool.IsPending(buffer));
    // The buffer was used in frame 4. Advancing to 5, 6 and 7 completes frames 1, 2 and 3 and
    // leaves it pending; frame 8 completes frame 4 and frees it.
    for (bool pending : pendingAfter)
    {
        pool.AdvanceFrame();
        EXPECT_EQ(pool.IsPending(buffer), pending) << "frame " << pool.GetCurrentFrame();
        EXPECT_EQ(pool.IsFree(buffer), !pending);
    }
    EXPECT_EQ(pool.GetLastCompletedFrame(), 4u);
}

TEST_F(BufferPoolGLESTest, PruningDropsLargeIdleBuffersSoonAndSmallOnesLate)
{
    // Both buffers are used in frame 100, so the idle time in each step below is its frame minus
    // 100.
    pool.SetFramesForTesting(100, 99);
    DataBufferGLES* large = pool.Acquire(600000, kDataBufferVertexStatic, false);
    // The two buffers have different usages, so each sits in a free list of its own and
    // GetFreeCount can tell them apart.
    DataBufferGLES* small = pool.Acquire(64, kDataBufferIndexStatic, false);
    large->MarkUsed();
    small->MarkUsed();
    pool.Release(large);
    pool.Release(small);
    // (frame after the advance, large alive, small alive)
    struct Step
    {
        uint32_t frame;
        bool large;
        bool small;
    };
    // The 600000-byte buffer survives 9 idle frames and goes on the tenth; the 64-byte one
    // survives 59 and goes on the sixtieth. The rows sit on both sides of each limit, and they
    // must ascend because the loop only moves forward.
    const Step steps[] = {{101, true, true}, {109, true, true}, {110, false, true}, {150, false, true}, {159, false, true}, {160, false, false}};
    for (const Step& step : steps)
    {
        while (pool.GetCurrentFrame() < step.frame)
            pool.AdvanceFrame();
        // The count includes released buffers that are still pending: in frame 101 the lag of four
        // frames has not passed, yet each list holds one.
        EXPECT_EQ(pool.GetFreeCount(kDataBufferVertexStatic), step.large ? 1u : 0u) << "frame " << step.frame;
        EXPECT_EQ(pool.GetFreeCount(kDataBufferIndexStatic), step.small ? 1u : 0u) << "frame " << step.frame;
    }
}

// ---- the wrapper helpers on a scripted driver ----

std::vector<std::string>& RecordedBufferCalls()
{
    // The stubs are plain functions without access to a fixture, so the record is shared by the
    // whole process and has to be cleared between cases.
    static std::vector<std::string> calls;
    return calls;
}

// The stubs only record. No driver stands behind them, so names and error codes that callers need
// must come from the stubs themselves.
void GL_APIENTRY RecordBindBuffer(GLenum target, GLuint name)
{
    RecordedBufferCalls().push_back(GLCallText("glBindBuffer", {target, name}));
}
void GL_APIENTRY RecordBindBufferBase(GLenum target, GLuint slot, GLuint name)
{
    RecordedBufferCalls().push_back(GLCallText("glBindBufferBase", {target, slot, name}));
}
void GL_APIENTRY RecordDeleteBuffers(GLsizei count, const GLuint* names)
{
    // Only the first name is written down; a call that deletes several would show that in the
    // count alone.
    RecordedBufferCalls().push_back(GLCallText("glDeleteBuffers", {count, names[0]}));
}
GLuint g_NextBufferName = 40;
// Hands out consecutive names and records nothing, so the expected sequences start with a bind and
// not with the creation of the name.
void GL_APIENTRY RecordGenBuffers(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = g_NextBufferName++;
}
void GL_APIENTRY RecordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // The data pointer is reduced to 1 or 0, since its address is not predictable: 0 means an
    // allocation without contents.
    RecordedBufferCalls().push_back(GLCallText("glBufferData", {target, size, data != nullptr ? 1 : 0, usage}));
}
void GL_APIENTRY RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void*)
{
    RecordedBufferCalls().push_back(GLCallText("glBufferSubData", {target, offset, size}));
}
GLenum GL_APIENTRY NoError()
{
    return GL_NO_ERROR;
}

class BuffersGLESScripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old hook is kept for TearDown. The silent one takes its place before the wrapper
        // starts, so that start-up prints nothing.
        m_PreviousHook = GetConsolePrintHook();
        SetConsolePrintHook([](int, const char*, va_list) { return 0; });
        driver.ExportRecorders();
        // The answers the wrapper gets when it queries the driver. 64 uniform bindings make 63 the
        // last valid slot, which the delete case uses.
        driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_UNIFORM_BUFFER_BINDINGS, 64}, {GL_MAX_VERTEX_ATTRIBS, 8}};
        wrapper.Init(caps, kGLContextLevelES30);
        wrapper.InitState(0, 0);
        GLEntryPointsGLES& gl = wrapper.gl;
        // The stubs go in after Init and InitState, so start-up calls are not sent to them.
        gl.glBindBuffer = &RecordBindBuffer;
        gl.glBindBufferBase = &RecordBindBufferBase;
        gl.glDeleteBuffers = &RecordDeleteBuffers;
        gl.glGenBuffers = &RecordGenBuffers;
        gl.glBufferData = &RecordBufferData;
        gl.glBufferSubData = &RecordBufferSubData;
        gl.glGetError = &NoError;
        SetCurrentGLWrapper(&wrapper);
        // These are the global caps. The wrapper was given the fixture's own caps object, and the
        // delete case sets isMaliCopy in that one.
        GetGraphicsCaps().gles.isMaliCopy = false;
        GetGraphicsCaps().gles.hasCopyBuffer = false;
        GetGraphicsCaps().gles.hasSync = false;
        RecordedBufferCalls().clear();
        // Names restart at 40 for each case, so the first buffer created is 40 and the second 41
        // in the expected texts.
        g_NextBufferName = 40;
    }
    void TearDown() override
    {
        // The wrapper is a member and dies with the fixture, so the global pointer must be cleared
        // first or it would dangle.
        SetCurrentGLWrapper(nullptr);
        SetConsolePrintHook(m_PreviousHook);
        RecordedBufferCalls().clear();
    }

    SavedCaps saved;
    ScriptedGLDriver driver;
    GraphicsCaps caps;
    GLWrapperGLES wrapper;
    ConsolePrintHook m_PreviousHook = nullptr;
};

TEST_F(BuffersGLESScripted, DeletingABoundBufferUnbindsItFirst)
{
    caps.gles.isMaliCopy = true; // binds keep their target
    GLuint name = 9;
    wrapper.BindBuffer(name, kGLBufferArray);
    // Slot 63 is the last of the 64, so the search for bindings of this name has to cover the
    // whole range.
    wrapper.BindUniformBuffer(63, name);
    wrapper.BindUniformBuffer(2, 5); // another buffer stays bound
    RecordedBufferCalls().clear();
    wrapper.DeleteBuffer(name);
    // Both unbinds come before the delete. Slot 2 holds buffer 5 and gets no call.
    const std::vector<std::string> expected = {GLCallText("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
        GLCallText("glBindBufferBase", {GL_UNIFORM_BUFFER, 63, 0}), GLCallText("glDeleteBuffers", {1, 9})};
    EXPECT_EQ(RecordedBufferCalls(), expected);
    // DeleteBuffer takes the name by reference and overwrites it, so deleting through the same
    // variable again finds nothing to delete.
    EXPECT_EQ(name, 0xFFFFFFFFu);
    EXPECT_EQ(wrapper.GetBoundUniformBuffer(63), 0u);
    EXPECT_EQ(wrapper.GetBoundUniformBuffer(2), 5u);
    RecordedBufferCalls().clear();
    wrapper.DeleteBuffer(name); // -1 and 0 do nothing
    GLuint zero = 0;
    wrapper.DeleteBuffer(zero);
    EXPECT_TRUE(RecordedBufferCalls().empty());
}

TEST_F(BuffersGLESScripted, AFullUploadWithoutStorageIsOneBufferData)
{
    DataBufferPoolGLES pool;
    DataBufferGLES* buffer = pool.Acquire(256, kDataBufferVertexStatic, false);
    EXPECT_FALSE(buffer->HasStorage());
    const std::vector<uint8_t> data(256, 7);
    // With hasCopyBuffer off the upload table picks the array target; the wrapper's bind then
    // moves it to copy-write, which it does not do when its caps have isMaliCopy set.
    buffer->Upload(0, 256, data.data());
    // (Data goes through the copy-write target on an ES 3.0 context.)
    EXPECT_EQ(RecordedBufferCalls(), std::vector<std::string>({GLCallText("glBindBuffer", {GL_COPY_WRITE_BUFFER, 40}),
                                         GLCallText("glBufferData", {GL_COPY_WRITE_BUFFER, 256, 1, GL_STATIC_DRAW})}));
    EXPECT_TRUE(buffer->HasStorage());
    EXPECT_EQ(buffer->GetLastWriteFrame(), 4u);

    // A part first allocates the whole buffer without data, then writes the part.
    DataBufferGLES* other = pool.Acquire(128, kDataBufferIndexDynamic, false);
    RecordedBufferCalls().clear();
    // Bytes 16 to 48 of 128. The buffer has no storage yet, and glBufferSubData needs an allocated
    // store to write into.
    other->Upload(16, 32, data.data());
    EXPECT_EQ(RecordedBufferCalls(), std::vector<std::string>({GLCallText("glBindBuffer", {GL_COPY_WRITE_BUFFER, 41}),
                                         GLCallText("glBufferData", {GL_COPY_WRITE_BUFFER, 128, 0, GL_DYNAMIC_DRAW}),
                                         GLCallText("glBufferSubData", {GL_COPY_WRITE_BUFFER, 16, 32})}));
    // Ranges outside the buffer are refused.
    RecordedBufferCalls().clear();
    LogEntryCapture log;
    // 120 + 16 = 136 exceeds 128. The check comes before any GL call, so not even a bind is
    // recorded.
    other->Upload(120, 16, data.data());
    EXPECT_TRUE(RecordedBufferCalls().empty());
    EXPECT_EQ(log.Count("does not fit a buffer of 128 bytes"), 1u);
    pool.Release(buffer);
    pool.Release(other);
}

TEST_F(BuffersGLESScripted, ConstantBufferWritesAreComparedAndBounded)
{
    // The set takes its buffers from this shared pool, which is why the pending check at the end
    // can ask the pool about them.
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    {
        ConstantBufferSetGLES set;
        const int index = set.Create(MakeConstantBufferKey(77, 32), nullptr, 0);
        // The key covers both numbers: the same 77 with 16 instead of 32 is not found.
        EXPECT_EQ(set.Find(MakeConstantBufferKey(77, 32)), index);
        EXPECT_EQ(set.Find(MakeConstantBufferKey(77, 16)), -1);
        EXPECT_TRUE(set.GetRecord(index).dirty);
        set.SetBinding(index, 3);
        const float value = 2.5f;
        set.Write(index, 4, &value, 4);
        set.UploadAndBind(2, false);
        EXPECT_FALSE(set.GetRecord(index).dirty);
        set.Write(index, 4, &value, 4); // the same 4 bytes again
        EXPECT_FALSE(set.GetRecord(index).dirty);
        const float vector[4] = {1, 2, 3, 4};
        // 16 + 16 = 32 ends exactly at the end of the entry, the last range that fits.
        set.Write(index, 16, vector, 16);
        EXPECT_TRUE(set.GetRecord(index).dirty);

        // A write past the entry is refused and reported once.
        set.UploadAndBind(2, false);
        LogEntryCapture log;
        set.Write(index, 24, vector, 16);
        // 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, so a check that merely adds offset and size would
        // let this through. The first write fails plainly with 24 + 16 = 40 > 32.
        set.Write(index, 0xFFFFFFF0u, vector, 16);
        EXPECT_FALSE(set.GetRecord(index).dirty);
        EXPECT_EQ(log.Count("constant-buffer write"), 1u);

        // A buffer the GPU may still read is replaced on the next upload.
        const DataBufferGLES* before = set.GetRecord(index).buffer;
        set.MarkUsed();
        // The bytes differ from the stored ones (2 against 2.5 at offset 4). Equal bytes would
        // leave the entry clean and give the upload no reason to replace the buffer.
        set.Write(index, 0, vector, 16);
        set.UploadAndBind(2, false);
        EXPECT_NE(set.GetRecord(index).buffer, before);
        EXPECT_TRUE(pool.IsPending(before));
    }
    // The set's scope has closed by now, so it no longer refers to pool buffers, and buffers made
    // through the stubs do not live on into later cases.
    DataBufferPoolGLES::Destroy();
}

// ---- on Mesa ----

class BuffersGLESMesa : public GfxDeviceGLESMesa
{
};

TEST_F(BuffersGLESMesa, ABufferReleasedInFrameFIsFreeOnceAFenceOfFrameFSignalled)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    // Without sync objects the pool would use the fixed lag, and the fence counts below would mean
    // nothing.
    ASSERT_TRUE(GetGraphicsCaps().gles.hasSync);
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    DataBufferGLES* buffer = pool.Acquire(1024, kDataBufferVertexDynamic, true);
    ASSERT_TRUE(buffer->HasStorage());
    buffer->MarkUsed();
    pool.Release(buffer);
    EXPECT_TRUE(pool.IsPending(buffer));
    pool.AdvanceFrame(); // fences this frame; no older fence completed it
    EXPECT_TRUE(pool.IsPending(buffer));
    EXPECT_EQ(pool.GetFenceCount(), 1u);
    // Waits until the GPU has finished, so the fence is certain to have signalled at the next
    // advance and the result does not depend on timing.
    gl().glFinish();
    pool.AdvanceFrame();
    EXPECT_TRUE(pool.IsFree(buffer));
    EXPECT_EQ(pool.GetLastCompletedFrame(), DataBufferPoolGLES::kFirstFrame);
}

TEST_F(BuffersGLESMesa, BuffersTheDriverCannotStoreKeepNoStorage)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    GfxBufferDesc desc;
    // One tebibyte, chosen so that the driver's allocation fails.
    desc.size = 1ull << 40;
    desc.target = kGfxBufferTargetVertex;
    LogEntryCapture log;
    GfxBuffer* huge = device->CreateBuffer(desc, nullptr, 0);
    BufferGLES& gles = *static_cast<BufferGLES*>(huge);
    gles.GetDataBuffer()->EnsureStorage(desc.size);
    EXPECT_FALSE(gles.HasStorage());
    // A failed allocation sets the size to 0, so the 16-byte upload below lies outside the buffer
    // and is refused by the range check.
    EXPECT_EQ(gles.GetDataBuffer()->GetSize(), 0u);
    EXPECT_GE(log.Count("GL_OUT_OF_MEMORY"), 1u);
    const uint8_t bytes[16] = {};
    gles.GetDataBuffer()->Upload(0, sizeof(bytes), bytes); // refused
    EXPECT_FALSE(gles.HasStorage());
    device->DeleteBuffer(huge);

    // A buffer that fits is stored and its data reads back.
    desc.size = 16;
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GfxBuffer* small = device->CreateBuffer(desc, data, 0);
    BufferGLES& stored = *static_cast<BufferGLES*>(small);
    ASSERT_TRUE(stored.HasStorage());
    DataBufferGLES& buffer = *stored.GetDataBuffer();
    const uint8_t* mapped = static_cast<const uint8_t*>(buffer.Map(0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    // The bytes are compared before Unmap, because the mapped pointer is invalid afterwards.
    EXPECT_EQ(std::vector<uint8_t>(mapped, mapped + 16), std::vector<uint8_t>(data, data + 16));
    buffer.Unmap();
    device->DeleteBuffer(small);
    // The failed allocation's error must have been consumed where it was reported, or it would
    // surface here.
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
