// Stacks its inputs as layers: input 0 is the base layer and each further input is laid over the
// result so far, replacing it by the layer's weight (override) or adding to it (additive), only
// where the layer's masks allow. The controller playable builds one with a layer per controller
// layer. The layer value masks and per-layer outputs are built when the playable is bound.
#pragma once

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Quorrel/Skeleton.h"

class AnimationLayerMixerPlayable final : public AnimationPlayable
{
public:
    struct LayerRecord
    {
        quorrel::SkeletonMask* skeletonMask = nullptr; ///< a copy owned by the record
        quorrel::HumanPoseMask bodyMask = quorrel::FullHumanPoseMask();
        float weight = 0.0f;
        bool additive = false;
    };

    AnimationLayerMixerPlayable() = default;
    ~AnimationLayerMixerPlayable() override;

    bool SetInputCount(int count) override;
    void SetInputWeight(int index, float weight) override;
    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;
    void Destroy() override;
    bool SetInput(Playable* source, int index, int port) override;
    void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void CollectEvents(AnimationClipEventList& events, float weight) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    void DestroyLayers() { Destroy(); }
    LayerRecord* GetLayerRecord(int index);
    const LayerRecord* GetLayerRecord(int index) const;
    int GetLayerRecordCount() const { return static_cast<int>(m_Layers.size()); }

    void SetLayerWeight(int index, float weight);
    void SetLayerAdditive(int index, bool additive);
    /// Stores the body mask and a copy of the skeleton mask (none: null) and marks the chain for
    /// rebinding.
    void SetLayerMasks(int index, const quorrel::HumanPoseMask& bodyMask, const quorrel::SkeletonMask* skeletonMask);

    const quorrel::ValueArrayMask* GetLayerValueMask(int index) const
    {
        return index >= 0 && static_cast<uint32_t>(index) < m_LayerMaskCount ? m_LayerValueMasks[index] : nullptr;
    }
    bool IsRootMotionAllowed(int index) const { return index >= 0 && static_cast<size_t>(index) < m_RootMotionAllowed.size() && m_RootMotionAllowed[index] != 0; }
    AnimationEvaluationOutput* GetLayerOutput(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_LayerOutputs.size() ? m_LayerOutputs[index] : nullptr;
    }

private:
    template<class Pass>
    void Layer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output);
    void ResizeRecords();
    void FreeLayerMasks();
    friend struct LayerMotionPass;
    friend struct LayerPosePass;

    dynamic_array<AnimationEvaluationOutput*> m_LayerOutputs{kMemDynamicArray};
    quorrel::ValueArrayMask** m_LayerValueMasks = nullptr;
    uint32_t m_LayerMaskCount = 0;
    dynamic_array<uint8_t> m_RootMotionAllowed{kMemDynamicArray};
    dynamic_array<LayerRecord> m_Layers{kMemDynamicArray};
};
