// A small generic rig for the animation playable tests: a value set of bone positions (and
// optional floats), defaults, clips whose curves run linearly from a start to an end value over
// their length, the clip binding list, an evaluation constant, input and output, and a graph in a
// fresh director whose playables the tests build by hand. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"

namespace animation_playable_test
{
using namespace quorrel;

// A Rig holds pointers to its own members (constant to binding and clipSet, input to avatar), so
// it must stay where it was built. A test adds clips and connects nodes first, then calls Bind,
// then Evaluate. A test that swaps the output for one with a motion record leaves the new one for
// the destructor to free.
struct Rig
{
    /// Positions of `bones` bones (ids 100 + i), then `floats` floats; bone i defaults to (i, 0, 0).
    Rig(int bones, int floats) : boneCount(bones), floatCount(floats)
    {
        std::vector<UInt32> types;
        for (int i = 0; i < bones; ++i)
            types.push_back(kPositionType);
        for (int i = 0; i < floats; ++i)
            types.push_back(kFloatType);
        set = CreateValueArrayConstant(kFloatType, static_cast<UInt32>(types.size()), allocator);
        UInt32 p = 0, f = 0;
        // Ids run over bones and floats together, while the last field counts per type: two bones
        // and one float give ids 100, 101, 102 with indices 0, 1, 0.
        for (size_t i = 0; i < types.size(); ++i)
            set->m_ValueArray[i] = ValueConstant{static_cast<UInt32>(100 + i), types[i], types[i] == kPositionType ? p++ : f++};
        defaults = CreateValueArray(set, allocator);
        for (int i = 0; i < bones; ++i)
            defaults->m_PositionValues[i] = float3{static_cast<float>(i), 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < floats; ++i)
            defaults->m_FloatValues[i] = -1.0f;
        binding.valueConstant = set;
        constant.valueSet = set;
        constant.defaultValues = defaults;
        constant.binding = &binding;
        // The first flag is false here, so tests that read root motion replace this output by one
        // created with true.
        output = CreateEvaluationOutput(set, false, false, true, allocator);
        inputMask = CreateValueArrayMask(set, allocator);
        SetValueMask(*inputMask, true);
        input.valueMask = inputMask;
        input.floatValues = floats > 0;
        input.avatarInput = &avatar;
        graph = CreateGraph();
    }
    ~Rig()
    {
        // The graph goes first, while the clips, bindings and constant its playables were given
        // still exist; the clips are members and die after this body. The value set goes last
        // because the output, mask and defaults were created from it.
        ONDREL_DELETE(graph, kMemDirector);
        DestroyEvaluationOutput(output, allocator);
        DestroyValueArrayMask(inputMask, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(set, allocator);
    }

    /// A clip whose curve c (bone positions x, y, z per bone, then floats) runs from start[c] to
    /// end[c] over `length` seconds; curves past the given lists are not bound.
    AnimationClip* AddClip(float length, const std::vector<float>& start, const std::vector<float>& end, bool loop = true)
    {
        clips.push_back(std::make_unique<AnimationClip>(kMemAnimation));
        AnimationClip& clip = *clips.back();
        const UInt32 curves = static_cast<UInt32>(start.size());
        std::vector<float> rows(start);
        // Two rows, start then end, sampled at 1 / length, put the end row at t = length. start
        // and end must have the same size, and length must not be 0.
        rows.insert(rows.end(), end.begin(), end.end());
        ClipMuscleConstant* muscle = ClipFileWriter::AddMuscleClip(clip, 0.0f, length, {}, 0, rows, curves, 1.0f / length, 0.0f, {});
        muscle->m_LoopTime = loop;
        ValueDelta* deltas = AllocateBlobElements<ValueDelta>(&clip.GetClipAllocator(), curves);
        for (UInt32 c = 0; c < curves; ++c)
        {
            deltas[c].m_Start = start[c];
            deltas[c].m_Stop = end[c];
        }
        muscle->m_ValueArrayDelta.Set(deltas);
        muscle->m_ValueArrayDeltaCount = curves;
        std::vector<SInt16> positions(boneCount, -1), floatMap(floatCount, -1);
        // A bone is mapped only if its whole x, y, z triple exists; otherwise it stays -1. With
        // two bones and three curves the map is {0, -1}.
        for (int i = 0; i < boneCount && static_cast<UInt32>(3 * i + 2) < curves; ++i)
            positions[i] = static_cast<SInt16>(3 * i);
        for (int i = 0; i < floatCount && static_cast<UInt32>(3 * boneCount + i) < curves; ++i)
            floatMap[i] = static_cast<SInt16>(3 * boneCount + i);
        // The clip entry keeps raw pointers into these vectors, so the rig owns them for its
        // lifetime.
        positionMaps.push_back(std::make_unique<std::vector<SInt16>>(positions));
        floatMaps.push_back(std::make_unique<std::vector<SInt16>>(floatMap));
        AnimationSetClip entry;
        entry.clip = &clip;
        entry.totalCurveCount = curves;
        entry.binding.positionCurves = positionMaps.back()->data();
        entry.binding.floatCurves = floatMaps.back()->data();
        entries.push_back(entry);
        clipSet.clipCount = static_cast<UInt32>(entries.size());
        // push_back may have moved the array, so the pointer is set again after each added clip.
        clipSet.clips = entries.data();
        constant.clipSet = &clipSet;
        return &clip;
    }

    template<class T>
    T* New()
    {
        T* playable = NewPooledPlayable<T>();
        graph->AddPlayable(playable);
        return playable;
    }

    void Bind(AnimationPlayable& root)
    {
        BindTree(root);
    }
    void BindTree(Playable& node)
    {
        if (node.m_Kind == kPlayableKindAnimation)
        {
            AnimationPlayable& playable = static_cast<AnimationPlayable&>(node);
            // Freeing the old bindings first lets a test bind the same tree again. The walk also
            // passes through nodes of other kinds, which get no bindings themselves; a cycle in
            // the graph would make it run without end.
            playable.DeallocateBindings();
            playable.AllocateBindings(constant);
        }
        for (int i = 0; i < node.GetInputCount(); ++i)
            if (node.GetInput(i).HoldsPlayable())
                BindTree(*node.GetInput(i).playable);
    }
    /// Both steps into the rig's output.
    uint32_t Evaluate(AnimationPlayable& root)
    {
        // Nothing clears the output beforehand, so a mask or motion value that a test plants is
        // still there when the playable runs.
        uint32_t flags = 0;
        AnimationOutputPair pair{output, &flags};
        root.ProcessMotion(constant, input, pair);
        root.ProcessPose(constant, input, pair);
        return flags;
    }
    float3 Position(int bone) const { return output->values->m_PositionValues[bone]; }
    bool Written(int bone) const { return output->valueMask->m_PositionValues[bone]; }

    int boneCount;
    int floatCount;
    memory::QuorrelAllocator allocator{kMemAnimation};
    ValueArrayConstant* set = nullptr;
    ValueArray* defaults = nullptr;
    AnimatorValueBinding binding;
    AnimationEvaluationConstant constant;
    AnimationEvaluationOutput* output = nullptr;
    ValueArrayMask* inputMask = nullptr;
    AnimatorAvatarInput avatar;
    AnimationEvaluationInput input;
    PlayableGraph* graph = nullptr;
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<std::unique_ptr<std::vector<SInt16>>> positionMaps, floatMaps;
    std::vector<AnimationSetClip> entries;
    RuntimeClipSet clipSet;
};
} // namespace animation_playable_test
