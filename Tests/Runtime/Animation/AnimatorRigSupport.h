#pragma once
// Animator rigs made in code, for the animator tests and benchmarks (no test framework): generic
// clips whose transform curves run linearly between two values (a dense table of two frames),
// and the two-state controller the demo uses (the first state goes to the second while a bool is
// set and back while it is not, each without exit time, fading for a fixed time). The assets are
// kept in the caller's list, which deletes them.
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Quorrel/BlendTreeConstant.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"

namespace animator_test
{
inline uint32_t Hash(const std::string& text)
{
    return text.empty() ? 0u : ComputeCRC32(text.data(), text.size());
}

/// One transform channel of a clip: position (1) or scale (3) of a path, linear from `from` at
/// time 0 to `to` at the clip's end.
struct Channel
{
    std::string path;
    uint32_t attribute;
    Vector3f from;
    Vector3f to;
};

struct RigAssets
{
    std::vector<Object*> assets;

    template<class T>
    T* NewAsset(const TypeRecord& type, const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(&type, &type, 0, kMemAnimation, kCreateObjectDefault));
        object->SetName(name);
        assets.push_back(object);
        return object;
    }

    AnimationClip* Clip(const char* name, float length, const std::vector<Channel>& channels)
    {
        AnimationClip* clip = NewAsset<AnimationClip>(ClassType::AnimationClip, name);
        std::vector<float> rows;
        for (int frame = 0; frame < 2; ++frame)
            for (const Channel& c : channels)
            {
                const Vector3f& v = frame == 0 ? c.from : c.to;
                rows.insert(rows.end(), {v.x, v.y, v.z});
            }
        for (const Channel& c : channels)
        {
            GenericBinding binding;
            binding.path = Hash(c.path);
            binding.attribute = c.attribute;
            binding.typeID = ClassType::Transform.persistentTypeID;
            clip->GetBindingConstant().genericBindings.push_back(binding);
        }
        const UInt32 curves = static_cast<UInt32>(channels.size() * 3);
        quorrel::ClipMuscleConstant* muscle = ClipFileWriter::AddMuscleClip(*clip, 0.0f, length, {}, 0, rows, curves, 1.0f / length, 0.0f, {});
        muscle->m_LoopTime = true;
        return clip;
    }

    /// Two states: the first goes to the second while the bool is set and back while it is not.
    /// With more than one layer each layer runs its own copy of the state machine; ikPasses
    /// holds one bit per layer with an IK pass.
    AnimatorController* Controller(const char* first, const char* second, const char* parameter, float seconds, AnimationClip* a, AnimationClip* b,
                                   UInt32 layers = 1, UInt32 ikPasses = 1)
    {
        using namespace quorrel;
        AnimatorController* controller = NewAsset<AnimatorController>(ClassType::AnimatorController, "Locomotion");
        const std::string names[2] = {first, second};
        memory::ChainedAllocator arena(kMemAnimation);
        const UInt32 parameterID = Hash(parameter);
        StateMachineConstant* machine = AllocateBlobRecord<StateMachineConstant>(&arena);
        machine->m_MotionSetCount = 1;
        machine->m_StateConstantCount = 2;
        machine->m_StateConstantArray.Set(AllocateBlobElements<OffsetPtr<StateConstant>>(&arena, 2));
        for (UInt32 s = 0; s < 2; ++s)
        {
            StateConstant* state = AllocateBlobRecord<StateConstant>(&arena);
            state->m_NameID = state->m_PathID = state->m_FullPathID = Hash(names[s]);
            state->m_Loop = true;
            state->m_Speed = 1.0f;
            BlendTreeNodeConstant* leaf = AllocateBlobRecord<BlendTreeNodeConstant>(&arena);
            leaf->m_ClipID = s;
            leaf->m_Duration = 1.0f;
            BlendTreeConstant* tree = AllocateBlobRecord<BlendTreeConstant>(&arena);
            tree->m_NodeCount = 1;
            tree->m_NodeArray.Set(AllocateBlobElements<OffsetPtr<BlendTreeNodeConstant>>(&arena, 1));
            tree->m_NodeArray[0].Set(leaf);
            state->m_BlendTreeCount = 1;
            state->m_BlendTreeConstantArray.Set(AllocateBlobElements<OffsetPtr<BlendTreeConstant>>(&arena, 1));
            state->m_BlendTreeConstantArray[0].Set(tree);
            state->m_BlendTreeConstantIndexCount = 1;
            state->m_BlendTreeConstantIndexArray.Set(AllocateBlobElements<SInt32>(&arena, 1));
            ConditionConstant* condition = AllocateBlobRecord<ConditionConstant>(&arena);
            condition->m_ConditionMode = s == 0 ? kConditionIf : kConditionIfNot;
            condition->m_EventID = parameterID;
            TransitionConstant* transition = AllocateBlobRecord<TransitionConstant>(&arena);
            transition->m_ConditionConstantCount = 1;
            transition->m_ConditionConstantArray.Set(AllocateBlobElements<OffsetPtr<ConditionConstant>>(&arena, 1));
            transition->m_ConditionConstantArray[0].Set(condition);
            transition->m_DestinationState = 1 - s;
            transition->m_TransitionDuration = seconds;
            transition->m_HasFixedDuration = true;
            state->m_TransitionConstantCount = 1;
            state->m_TransitionConstantArray.Set(AllocateBlobElements<OffsetPtr<TransitionConstant>>(&arena, 1));
            state->m_TransitionConstantArray[0].Set(transition);
            machine->m_StateConstantArray[s].Set(state);
        }
        ControllerConstant* constant = AllocateBlobRecord<ControllerConstant>(&arena);
        constant->m_LayerCount = layers;
        constant->m_LayerArray.Set(AllocateBlobElements<OffsetPtr<LayerConstant>>(&arena, layers));
        constant->m_StateMachineCount = layers;
        constant->m_StateMachineArray.Set(AllocateBlobElements<OffsetPtr<StateMachineConstant>>(&arena, layers));
        for (UInt32 l = 0; l < layers; ++l)
        {
            LayerConstant* layer = AllocateBlobRecord<LayerConstant>(&arena);
            layer->m_DefaultWeight = 1.0f;
            layer->m_StateMachineIndex = l;
            layer->m_IKPass = (ikPasses >> l & 1u) != 0;
            constant->m_LayerArray[l].Set(layer);
            constant->m_StateMachineArray[l].Set(machine);
        }
        ValueArrayConstant* values = AllocateBlobRecord<ValueArrayConstant>(&arena);
        values->m_ValueCount = 1;
        values->m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&arena, 1));
        values->m_ValueArray[0] = {parameterID, kBoolType, 0};
        constant->m_Values.Set(values);
        ValueArray* defaults = AllocateBlobRecord<ValueArray>(&arena);
        defaults->m_BoolCount = 1;
        defaults->m_BoolValues.Set(AllocateBlobElements<bool>(&arena, 1));
        constant->m_DefaultValues.Set(defaults);
        if (!controller->SetControllerConstant(*constant))
            return nullptr;
        controller->GetClipReferences().push_back(PPtr<AnimationClip>(a));
        controller->GetClipReferences().push_back(PPtr<AnimationClip>(b));
        controller->AfterLoad(0);
        return controller;
    }

    void DeleteAll()
    {
        for (Object* object : assets)
            DeleteObjectInternal(object);
        assets.clear();
    }
};
} // namespace animator_test
