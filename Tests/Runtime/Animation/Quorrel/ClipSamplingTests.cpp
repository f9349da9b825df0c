// [ClipSampling] The streamed cursor (same time, rewind, equality, fresh and cloned memory, the
// end of the words), the dense frames with their signed fraction, the evaluation order of the
// three encodings and the load-time check of a stream.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ClipSampling.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace clip_sampling_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;

struct StreamKey
{
    SInt32 curve;
    float c0, c1, c2, c3;
};
struct StreamFrame
{
    float time;
    std::vector<StreamKey> keys;
};

std::vector<UInt32> EncodeStream(const std::vector<StreamFrame>& frames)
{
    std::vector<UInt32> words;
    const auto push = [&](const void* p) {
        UInt32 w;
        std::memcpy(&w, p, 4);
        words.push_back(w);
    };
    for (const StreamFrame& frame : frames)
    {
        push(&frame.time);
        const SInt32 n = static_cast<SInt32>(frame.keys.size());
        push(&n);
        for (const StreamKey& key : frame.keys)
        {
            push(&key.curve);
            push(&key.c0);
            push(&key.c1);
            push(&key.c2);
            push(&key.c3);
        }
    }
    return words;
}

// A StreamedClip over caller-owned words (the offset pointer reaches from the record to them).
struct StreamFixture
{
    explicit StreamFixture(const std::vector<StreamFrame>& frames, UInt32 curves) : words(EncodeStream(frames))
    {
        clip.dataSize = static_cast<UInt32>(words.size());
        clip.data.Set(words.empty() ? nullptr : words.data());
        clip.curveCount = curves;
    }
    std::vector<UInt32> words;
    StreamedClip clip;
};

const float kEnd = 100.0f;

TEST(ClipSampling, StreamedCursorForwardRewindAndRepeat)
{
    // Curve 0: 2t + 1 from 0; curve 1 gets its first key at 1.5 (value 7 onwards).
    StreamFixture s({{0.0f, {{0, 0, 0, 2, 1}}}, {1.5f, {{1, 0, 0, 0, 7}}}, {kEnd, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}}}, 2);
    CountingAllocator allocator;
    StreamedClipMemory m;
    CreateStreamedClipMemory(s.clip, m, allocator);
    float out[2];

    SampleStreamedClip(s.clip, m, out, 0.5f);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f); // fresh cache before the curve's first key: c3 = 0

    // The same time again consumes nothing.
    const SInt32 offset = m.readOffset;
    SampleStreamedClip(s.clip, m, out, 0.5f);
    EXPECT_EQ(m.readOffset, offset);
    EXPECT_FLOAT_EQ(out[0], 2.0f);

    // A key at exactly t is consumed.
    SampleStreamedClip(s.clip, m, out, 1.5f);
    EXPECT_FLOAT_EQ(out[1], 7.0f);
    EXPECT_EQ(m.readOffset, 28 + 28);

    // Backwards rewinds the cursor only: curve 1 has no key at or before 0.25 and keeps its entry.
    SampleStreamedClip(s.clip, m, out, 0.25f);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 7.0f);
    EXPECT_EQ(m.readOffset, 28);

    // A clone starts at the beginning with zeroed caches.
    StreamedClipMemory clone;
    CloneStreamedClipMemory(m, clone, allocator);
    EXPECT_EQ(clone.cacheCount, 2u);
    EXPECT_EQ(clone.readOffset, 0);
    EXPECT_TRUE(std::isinf(clone.time) && clone.time < 0);
    EXPECT_EQ(clone.caches[1].c3, 0.0f);
    DestroyStreamedClipMemory(clone, allocator);
    DestroyStreamedClipMemory(m, allocator);
}

TEST(ClipSampling, StreamedSeekStopsAtTheEndOfTheWords)
{
    // No frame later than t: the seek consumes all and stops at the end of the data.
    StreamFixture s({{0.0f, {{0, 0, 0, 1, 0}}}}, 1);
    CountingAllocator allocator;
    StreamedClipMemory m;
    CreateStreamedClipMemory(s.clip, m, allocator);
    float out = 0.0f;
    SampleStreamedClip(s.clip, m, &out, 1000.0f);
    EXPECT_FLOAT_EQ(out, 1000.0f);
    EXPECT_EQ(m.readOffset, 28);
    DestroyStreamedClipMemory(m, allocator);
}

TEST(ClipSampling, StreamValidationTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<StreamFrame> frames;
        UInt32 curves;
        size_t dropWords; // words cut from the end
        bool valid;
    } cases[] = {
        {"well formed", {{0, {{0, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, true},
        {"curve index out of range", {{0, {{1, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"negative curve index", {{0, {{-1, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"frame without keys", {{0, {}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"times descending", {{1, {{0, 0, 0, 0, 1}}}, {0.5f, {{0, 0, 0, 0, 0}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"time not a number", {{nan, {{0, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"last frame not after the stop time", {{0, {{0, 0, 0, 0, 1}}}, {1, {{0, 0, 0, 0, 0}}}}, 1, 0, false},
        {"keys run past the words", {{0, {{0, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 1, false},
        {"header runs past the words", {{0, {{0, 0, 0, 0, 1}}}, {2, {{0, 0, 0, 0, 0}}}}, 1, 6, false},
    };
    for (Case& c : cases)
    {
        StreamFixture s(c.frames, c.curves);
        s.clip.dataSize -= static_cast<UInt32>(c.dropWords);
        const char* reason = nullptr;
        EXPECT_EQ(ValidateStreamedClip(s.clip, 1.0f, &reason), c.valid) << c.what;
        EXPECT_EQ(reason == nullptr, c.valid) << c.what;
    }
}

TEST(ClipSampling, DenseFramesTable)
{
    // Three frames of one curve (0, 10, 20), rate 10, begin 0; then begin 1 with four frames.
    float three[] = {0, 10, 20};
    DenseClip a;
    a.m_FrameCount = 3;
    a.m_CurveCount = 1;
    a.m_SampleRate = 10;
    a.m_SampleArraySize = 3;
    a.m_SampleArray.Set(three);
    float four[] = {0, 100, 200, 300};
    DenseClip b = a;
    b.m_FrameCount = 4;
    b.m_BeginTime = 1;
    b.m_SampleArraySize = 4;
    b.m_SampleArray.Set(four);
    struct Case
    {
        const DenseClip* clip;
        float t;
        float expected;
    } cases[] = {
        {&a, 0.15f, 15.0f}, {&a, 1.0f, 20.0f},
        {&a, -0.05f, -5.0f}, // fraction −0.5 between frames 0 and 1: the table's own extrapolation
        {&a, -0.2f, 0.0f},   {&b, 1.25f, 250.0f}, {&b, 0.5f, 0.0f}, {&b, 5.0f, 300.0f},
        {&a, std::numeric_limits<float>::infinity(), 20.0f}, {&a, -1e30f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float out = -1.0f;
        SampleDenseClip(*c.clip, &out, c.t);
        EXPECT_NEAR(out, c.expected, 1e-4f) << "t " << c.t;
    }
    const DenseClipFrameSpan span = DenseClipFrames(b, 1.25f);
    EXPECT_EQ(span.low, four + 2);
    EXPECT_EQ(span.high, four + 3);
    EXPECT_NEAR(span.fraction, 0.5f, 1e-6f);
}

TEST(ClipSampling, EvaluateWritesStreamedDenseThenConstant)
{
    StreamFixture s({{0.0f, {{0, 0, 0, 1, 0}}}, {kEnd, {{0, 0, 0, 0, 0}}}}, 1);
    float rows[] = {1, 2, 3, 4}; // two frames of two curves
    float constants[] = {7, 8, 9};
    Clip clip;
    clip.m_StreamedClip = s.clip;
    clip.m_StreamedClip.data.Set(s.words.data());
    clip.m_DenseClip.m_FrameCount = 2;
    clip.m_DenseClip.m_CurveCount = 2;
    clip.m_DenseClip.m_SampleRate = 1;
    clip.m_DenseClip.m_SampleArraySize = 4;
    clip.m_DenseClip.m_SampleArray.Set(rows);
    clip.m_ConstantClip.dataSize = 3;
    clip.m_ConstantClip.data.Set(constants);

    CountingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(clip, 6, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->constantCount, 3u);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    ASSERT_EQ(output->count, 6u);
    EvaluateClip(clip, 0.5f, *memory, *output);
    const float expected[] = {0.5f, 2.0f, 3.0f, 7, 8, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(output->values[i], expected[i]) << i;

    ClipMemory* clone = CloneClipMemory(*memory, allocator);
    EXPECT_EQ(clone->constantCount, 3u);
    EXPECT_EQ(clone->m_StreamedClipCache.readOffset, 0);
    DestroyClipMemory(clone, allocator);
    DestroyClipMemory(memory, allocator);
    DestroyClipOutput(output, allocator);
    DestroyClipOutput(nullptr, allocator);
    DestroyClipMemory(nullptr, allocator);
}

TEST(ClipSampling, OnlyConstantCurvesCopyTheirData)
{
    float constants[] = {1.5f, -2.0f};
    Clip clip;
    clip.m_ConstantClip.dataSize = 2;
    clip.m_ConstantClip.data.Set(constants);
    CountingAllocator allocator;
    // A total above what the clip holds copies no more than the clip has.
    ClipMemory* memory = CreateClipMemory(clip, 5, allocator);
    ClipOutput* output = CreateClipOutputOfCount(5, allocator);
    for (float t : {-3.0f, 0.0f, 42.0f})
    {
        EvaluateClip(clip, t, *memory, *output);
        EXPECT_EQ(output->values[0], 1.5f);
        EXPECT_EQ(output->values[1], -2.0f);
        EXPECT_EQ(output->values[2], 0.0f);
    }
    EXPECT_EQ(memory->m_StreamedClipCache.caches, nullptr);
    DestroyClipMemory(memory, allocator);
    DestroyClipOutput(output, allocator);
    ClipOutput* none = CreateClipOutputOfCount(0, allocator);
    EXPECT_EQ(none->values, nullptr);
    DestroyClipOutput(none, allocator);
}
}
