// Test data of animation clips, for tests, fuzz seeds and benchmarks: the stream words of a
// muscle clip's streamed curves built from Hermite keys, a muscle clip blob with all three
// encodings in a clip's own allocator, and a serialized file holding one clip at path id 1,
// written by the clip's own transfer. Main thread. Header-only, like the file builder it uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace ClipFileWriter
{
struct HermiteKey
{
    float time;
    float value;
    float slope;
};

/// Frames of the streamed encoding for curves given as Hermite keys (one slope per key): a key
/// opens the curve's cubic segment to its next key, the last key holds its value, and a final
/// frame at endTime closes the stream.
inline std::vector<UInt32> BuildStreamWords(const std::vector<std::vector<HermiteKey>>& curves, float endTime)
{
    struct Entry
    {
        UInt32 curve;
        float c[4];
    };
    std::map<float, std::vector<Entry>> frames;
    for (size_t c = 0; c < curves.size(); ++c)
    {
        const std::vector<HermiteKey>& keys = curves[c];
        for (size_t i = 0; i < keys.size(); ++i)
        {
            Entry e{static_cast<UInt32>(c), {0.0f, 0.0f, 0.0f, keys[i].value}};
            if (i + 1 < keys.size())
            {
                const double dt = static_cast<double>(keys[i + 1].time) - keys[i].time;
                const double p0 = keys[i].value, p1 = keys[i + 1].value, m0 = keys[i].slope, m1 = keys[i + 1].slope;
                e.c[0] = static_cast<float>((m0 + m1 - 2.0 * (p1 - p0) / dt) / (dt * dt));
                e.c[1] = static_cast<float>((3.0 * (p1 - p0) / dt - 2.0 * m0 - m1) / dt);
                e.c[2] = static_cast<float>(m0);
            }
            frames[keys[i].time].push_back(e);
        }
    }
    frames[endTime].push_back(Entry{0, {0.0f, 0.0f, 0.0f, curves.empty() || curves[0].empty() ? 0.0f : curves[0].back().value}});
    std::vector<UInt32> words;
    const auto push = [&](const void* p) {
        UInt32 w;
        std::memcpy(&w, p, 4);
        words.push_back(w);
    };
    for (const auto& [time, entries] : frames)
    {
        push(&time);
        const SInt32 count = static_cast<SInt32>(entries.size());
        push(&count);
        for (const Entry& e : entries)
        {
            push(&e.curve);
            for (float c : e.c)
                push(&c);
        }
    }
    return words;
}

template<class E>
E* CopyIntoBlob(AnimationClip& clip, const std::vector<E>& values)
{
    E* elements = quorrel::AllocateBlobElements<E>(&clip.GetClipAllocator(), values.size());
    if (elements != nullptr)
        std::copy(values.begin(), values.end(), elements);
    return elements;
}

/// A muscle clip with the given streamed words and curve count, a dense table (frames rows of
/// denseCurves values), and constants; its stored size is what its blocks hold.
inline quorrel::ClipMuscleConstant* AddMuscleClip(AnimationClip& clip, float start, float stop, const std::vector<UInt32>& words, UInt32 streamedCurves,
                                                  const std::vector<float>& denseRows, UInt32 denseCurves, float denseRate, float denseBegin,
                                                  const std::vector<float>& constants)
{
    quorrel::memory::ChainedAllocator& allocator = clip.GetClipAllocator();
    quorrel::ClipMuscleConstant* blob = quorrel::AllocateBlobRecord<quorrel::ClipMuscleConstant>(&allocator);
    quorrel::Clip* store = quorrel::AllocateBlobRecord<quorrel::Clip>(&allocator);
    blob->m_Clip.Set(store);
    store->m_Binding.Set(quorrel::AllocateBlobRecord<quorrel::ValueArrayConstant>(&allocator));
    store->m_StreamedClip.data.Set(CopyIntoBlob(clip, words));
    store->m_StreamedClip.dataSize = static_cast<UInt32>(words.size());
    store->m_StreamedClip.curveCount = streamedCurves;
    store->m_DenseClip.m_CurveCount = denseCurves;
    store->m_DenseClip.m_FrameCount = denseCurves == 0 ? 0 : static_cast<SInt32>(denseRows.size() / denseCurves);
    store->m_DenseClip.m_SampleRate = denseRate;
    store->m_DenseClip.m_BeginTime = denseBegin;
    store->m_DenseClip.m_SampleArray.Set(CopyIntoBlob(clip, denseRows));
    store->m_DenseClip.m_SampleArraySize = static_cast<UInt32>(denseRows.size());
    store->m_ConstantClip.data.Set(CopyIntoBlob(clip, constants));
    store->m_ConstantClip.dataSize = static_cast<UInt32>(constants.size());
    blob->m_StartTime = start;
    blob->m_StopTime = stop;
    // The bytes the blob took: what a reader reserves as its first block.
    uint64_t used = 0;
    for (const quorrel::memory::ChainedAllocator::Block* b = allocator.GetHead(); b != nullptr; b = b->next)
        used += b == allocator.GetTail() ? allocator.GetCursor() - b->dataStart : b->capacity;
    clip.SetMuscleClip(blob, static_cast<UInt32>(used));
    return blob;
}

/// A serialized file (format 17, with type trees unless asked otherwise) holding the clip.
inline std::vector<uint8_t> Write(AnimationClip& clip, bool typeTrees = true, TransferInstructionFlags flags = 0)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(clip, tree, flags);
    SerializedFileBuilder builder;
    builder.hasTypeTrees = typeTrees;
    BuilderType type;
    type.classID = ClassType::AnimationClip.persistentTypeID;
    type.tree = &tree;
    builder.types.push_back(type);
    BuilderObject object;
    object.pathID = 1;
    object.type = 0;
    object.classID = static_cast<uint16_t>(type.classID);
    object.bytes = WriteObjectBytes(clip, flags);
    builder.objects.push_back(object);
    return builder.Build();
}
} // namespace ClipFileWriter
