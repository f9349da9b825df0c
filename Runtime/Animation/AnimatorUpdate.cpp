// The animators' two passes over the animation outputs the director hands in: the state-machine
// pass (the controller playables' motion step, animation events, state-machine behaviour
// messages and root motion) and the write pass (the pose step and the writes to transforms and
// properties). Each pass gathers one work item per animator on the main thread, evaluates the
// items as one job each, and sends messages and applies results on the main thread between the
// job batches. Transforms are written by one job per transform hierarchy, so animators that share
// a hierarchy are written one after the other in list order.
#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"

namespace AnimatorUpdateState
{
std::atomic<int> g_LastWriteGroups{0};
int g_PassDepth = 0; // main thread: the passes running (a forced update may nest in one)

struct PassScope
{
    PassScope() { ++g_PassDepth; }
    ~PassScope() { --g_PassDepth; }
};
} // namespace AnimatorUpdateState

struct AnimatorUpdateDetail
{
    struct Weighted
    {
        float weight;
        AnimationPlayable* playable;
    };
    struct WorkItem
    {
        int32_t animatorID = 0;
        Animator* animator = nullptr;
        const void* hierarchy = nullptr;
        float deltaTime = 0.0f;
        std::vector<Weighted> playables;
        AnimationClipEventList events{kMemTempAlloc};
        bool writeNeeded = false;
    };
    struct Pass
    {
        std::vector<WorkItem> items;
        std::vector<std::vector<size_t>> groups;
    };

    /// The animator of an item while it is alive and bound (and enabled unless forced).
    static Animator* Live(WorkItem& item, bool forced)
    {
        Object* object = Object::IDToPointer(item.animatorID);
        if (object == nullptr || object != item.animator)
        {
            item.animator = nullptr;
            return nullptr;
        }
        Animator* animator = item.animator;
        if (!animator->IsBound() || (!forced && !animator->GetEnabled()))
            return nullptr;
        return animator;
    }

    static Animator* TargetOf(PlayableOutput* output)
    {
        AnimationPlayableOutput* animationOutput = static_cast<AnimationPlayableOutput*>(output);
        AnimationOutputTarget* target = animationOutput->GetTarget();
        return target != nullptr ? static_cast<Animator*>(target) : nullptr;
    }

    static void CollectWork(const dynamic_array<PlayableOutput*>& outputs, std::vector<WorkItem>& items, bool writeRule, bool forced, float graphDelta)
    {
        for (PlayableOutput* output : outputs)
        {
            Animator* animator = TargetOf(output);
            if (animator == nullptr || output->GetSourcePlayable() == nullptr)
                continue;
            if (!forced && !animator->IsActiveAndEnabled())
                continue;
            if (!animator->EnsureBound())
                continue;
            const bool culledCompletely = !animator->IsVisible() && animator->GetCullingMode() == Animator::kCullCompletely;
            if (writeRule ? !animator->IsVisible() : (!animator->IsPending() && culledCompletely))
                continue;
            Animator::BoundOutput probe;
            probe.source = output->GetSourceHandle();
            probe.port = output->GetSourceOutputPort();
            AnimationPlayable* source = Animator::EffectiveSource(probe);
            if (source == nullptr)
                continue;
            const Weighted entry{output->GetWeight(), source};
            WorkItem* existing = nullptr;
            if (animator->GetBoundOutputCount() > 1)
                for (WorkItem& item : items)
                    if (item.animator == animator)
                        existing = &item;
            if (existing != nullptr)
            {
                // The animator's own controller playable is evaluated first.
                if (source == animator->GetControllerPlayable())
                    existing->playables.insert(existing->playables.begin(), entry);
                else
                    existing->playables.push_back(entry);
                continue;
            }
            WorkItem item;
            item.animatorID = animator->GetInstanceID();
            item.animator = animator;
            Transform* root = animator->GetAvatarRoot();
            item.hierarchy = root != nullptr ? static_cast<const void*>(root->GetTransformAccess().hierarchy) : nullptr;
            item.deltaTime = animator->ComputeDeltaTime(graphDelta);
            item.playables.push_back(entry);
            items.push_back(std::move(item));
        }
    }

    /// Main thread, before the jobs: the playables rebind to the animator's layout when their
    /// subtree changed, and get their evaluation memory.
    static void PrepareItem(WorkItem& item)
    {
        Animator& animator = *item.animator;
        bool rebind = false;
        for (const Weighted& w : item.playables)
            rebind = rebind || w.playable->SubtreeDirty() || w.playable->BindingsDirty() || !w.playable->BindingsAllocated();
        if (rebind)
            animator.HandEvaluationConstantsToPlayables();
        for (const Weighted& w : item.playables)
            if (w.playable->NeedsPrepare() || w.playable->InputsChanged())
                w.playable->PrepareBindings(animator.m_EvaluationConstant, animator.m_AvatarBindings.output);
        animator.m_AvatarBindings.input.deltaTime = item.deltaTime;
        animator.m_AvatarBindings.input.linearVelocityBlending = animator.m_LinearVelocityBlending;
        SyncFence(animator.m_AvatarBindings.poseFence);
        animator.ReadWorldPlacement();
    }

    static void Blend(const AnimationEvaluationOutput& from, AnimationEvaluationOutput& into, float weight)
    {
        quorrel::ValueArray& a = *into.values;
        const quorrel::ValueArray& b = *from.values;
        const quorrel::ValueArrayMask& mask = *from.valueMask;
        for (UInt32 i = 0; i < a.m_PositionCount && i < mask.m_PositionCount; ++i)
            if (mask.m_PositionValues[i])
            {
                quorrel::float3& p = a.m_PositionValues[i];
                const quorrel::float3& q = b.m_PositionValues[i];
                p.x += (q.x - p.x) * weight;
                p.y += (q.y - p.y) * weight;
                p.z += (q.z - p.z) * weight;
                into.valueMask->m_PositionValues[i] = true;
            }
        for (UInt32 i = 0; i < a.m_ScaleCount && i < mask.m_ScaleCount; ++i)
            if (mask.m_ScaleValues[i])
            {
                quorrel::float3& p = a.m_ScaleValues[i];
                const quorrel::float3& q = b.m_ScaleValues[i];
                p.x += (q.x - p.x) * weight;
                p.y += (q.y - p.y) * weight;
                p.z += (q.z - p.z) * weight;
                into.valueMask->m_ScaleValues[i] = true;
            }
        for (UInt32 i = 0; i < a.m_QuaternionCount && i < mask.m_QuaternionCount; ++i)
            if (mask.m_QuaternionValues[i])
            {
                quorrel::float4& p = a.m_QuaternionValues[i];
                quorrel::float4 q = b.m_QuaternionValues[i];
                if (p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w < 0.0f)
                    q = quorrel::float4{-q.x, -q.y, -q.z, -q.w};
                quorrel::float4 r{p.x + (q.x - p.x) * weight, p.y + (q.y - p.y) * weight, p.z + (q.z - p.z) * weight, p.w + (q.w - p.w) * weight};
                const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
                p = length > 1e-15f ? quorrel::float4{r.x / length, r.y / length, r.z / length, r.w / length} : quorrel::float4{0, 0, 0, 1};
                into.valueMask->m_QuaternionValues[i] = true;
            }
        for (UInt32 i = 0; i < a.m_FloatCount && i < mask.m_FloatCount; ++i)
            if (mask.m_FloatValues[i])
            {
                a.m_FloatValues[i] += (b.m_FloatValues[i] - a.m_FloatValues[i]) * weight;
                into.valueMask->m_FloatValues[i] = true;
            }
        for (UInt32 i = 0; i < a.m_IntCount && i < mask.m_IntCount; ++i)
            if (mask.m_IntValues[i] && weight > 0.5f)
            {
                a.m_IntValues[i] = b.m_IntValues[i];
                into.valueMask->m_IntValues[i] = true;
            }
        if (from.motion != nullptr && into.motion != nullptr)
            quorrel::LerpRootMotion(*into.motion, *from.motion, true, false, quorrel::FullHumanPoseMask(), weight);
    }

    /// The item's playables into the animator's output, blended by weight in list order.
    static void EvaluatePlayables(WorkItem& item, bool pose)
    {
        Animator& animator = *item.animator;
        const AnimationEvaluationConstant& constant = animator.m_EvaluationConstant;
        AnimationEvaluationOutput& output = *animator.m_AvatarBindings.output;
        quorrel::CopyValueArray(*animator.m_ControllerBindings.defaults, *output.values);
        quorrel::ClearValueMask(*output.valueMask);
        if (!pose)
            ResetOutputMotion(output);
        quorrel::memory::Allocator& temporaries = GetAnimationTemporaryAllocator();
        quorrel::ValueArrayMask* inputMask = quorrel::CreateValueArrayMask(constant.valueSet, temporaries);
        if (inputMask == nullptr)
            return;
        quorrel::SetValueMask(*inputMask, true);
        AnimationEvaluationInput input;
        input.valueMask = inputMask;
        input.floatValues = output.values->m_FloatCount > 0;
        input.avatarInput = &animator.m_AvatarBindings.input;
        const bool direct = item.playables.size() == 1 && item.playables[0].weight == 1.0f;
        AnimationEvaluationOutput* scratch = direct ? nullptr : CreateEvaluationOutput(constant.valueSet, output.motion != nullptr, false, true, temporaries);
        bool first = true;
        for (const Weighted& w : item.playables)
        {
            AnimationEvaluationOutput* target = direct ? &output : scratch;
            if (target == nullptr)
                break;
            if (!direct)
            {
                quorrel::CopyValueArray(*animator.m_ControllerBindings.defaults, *target->values);
                quorrel::ClearValueMask(*target->valueMask);
                if (!pose)
                    ResetOutputMotion(*target);
            }
            uint32_t flags = 0;
            AnimationOutputPair pair{target, &flags};
            if (pose)
                w.playable->ProcessPose(constant, input, pair);
            else
                w.playable->ProcessMotion(constant, input, pair);
            if (!direct)
            {
                // The first playable initialises the result; later ones blend over it.
                Blend(*target, output, first ? 1.0f : w.weight);
                if (first && w.weight != 1.0f && output.motion != nullptr && target->motion != nullptr)
                    quorrel::LerpRootMotion(*output.motion, *target->motion, true, false, quorrel::FullHumanPoseMask(), w.weight);
            }
            first = false;
        }
        DestroyEvaluationOutput(scratch, temporaries);
        quorrel::DestroyValueArrayMask(inputMask, temporaries);
    }

    static void StateMachineJob(void* data, unsigned index)
    {
        WorkItem& item = (*static_cast<std::vector<WorkItem>*>(data))[index];
        Animator* animator = item.animator;
        if (animator == nullptr || !animator->IsBound())
            return;
        EvaluatePlayables(item, false);
        animator->ComputeRootMotion(item.deltaTime);
        if (!animator->HasFlag(Animator::kFlagFiringEvents))
            for (const Weighted& w : item.playables)
                w.playable->CollectEvents(item.events, w.weight);
    }

    static void PoseJob(void* data, unsigned index)
    {
        WorkItem& item = (*static_cast<std::vector<WorkItem>*>(data))[index];
        if (item.animator == nullptr || !item.animator->IsBound())
            return;
        EvaluatePlayables(item, true);
    }

    static void WriteItem(WorkItem& item)
    {
        Animator* animator = item.animator;
        if (animator == nullptr || !item.writeNeeded || !animator->IsBound())
            return;
        item.writeNeeded = false;
        const Animator::ControllerBindings& c = animator->m_ControllerBindings;
        const quorrel::ValueArray& values = *animator->m_AvatarBindings.output->values;
        GameObject* gameObject = animator->GetGameObject();
        Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        for (const Animator::TransformBinding& binding : c.transforms)
        {
            Transform* t = binding.transform;
            // Root motion writes the animator's own transform.
            if (t == nullptr || t == own || binding.valueIndex < 0)
                continue;
            if (binding.attribute == 1)
            {
                const quorrel::float3& v = values.m_PositionValues[binding.valueIndex];
                t->SetLocalPositionInternal(Vector3f(v.x, v.y, v.z), 0);
            }
            else if (binding.attribute == 2 || binding.attribute == 4)
            {
                const quorrel::float4& q = values.m_QuaternionValues[binding.valueIndex];
                t->SetLocalRotationInternal(Quaternionf(q.x, q.y, q.z, q.w), 0);
            }
            else if (binding.attribute == 3)
            {
                const quorrel::float3& v = values.m_ScaleValues[binding.valueIndex];
                t->SetLocalScaleInternal(Vector3f(v.x, v.y, v.z), 0);
            }
        }
    }

    static void WriteJob(void* data, unsigned index)
    {
        Pass& pass = *static_cast<Pass*>(data);
        for (size_t i : pass.groups[index])
            WriteItem(pass.items[i]);
    }

    /// count jobs of function over data; a batch of one runs on the calling thread, where waking
    /// the workers would cost more than the job (the results are the same either way).
    static void RunBatch(JobForEachFunc* function, void* data, int count)
    {
        if (count == 1)
        {
            function(data, 0);
            return;
        }
        JobFence fence;
        ScheduleJobForEach(fence, function, data, count);
        SyncFence(fence);
    }

    static void GroupByHierarchy(Pass& pass)
    {
        std::vector<size_t> order(pass.items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Items of one hierarchy stay in list order within their group.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pass.items[a].hierarchy < pass.items[b].hierarchy; });
        pass.groups.clear();
        for (size_t k = 0; k < order.size(); ++k)
        {
            if (k == 0 || pass.items[order[k]].hierarchy != pass.items[order[k - 1]].hierarchy)
                pass.groups.emplace_back();
            pass.groups.back().push_back(order[k]);
        }
    }

    static void FireEvents(WorkItem& item)
    {
        Animator* animator = item.animator;
        if (animator->HasFlag(Animator::kFlagFiringEvents) || item.events.empty())
        {
            item.events.clear();
            return;
        }
        animator->m_Flags |= Animator::kFlagFiringEvents;
        for (const AnimationClipEventRecord& record : item.events)
        {
            if (!record.fire || record.clip == nullptr)
                continue;
            struct
            {
                int32_t instanceID;
                float weight;
            } clipInfo{record.clipInstanceID, record.weight};
            AnimationEventContext context;
            context.currentTime = record.to;
            context.previousTime = record.from;
            context.stateInfo = &record.stateInfo;
            context.clipInfo = &clipInfo;
            context.speed = record.speed;
            FireClipEvents(*record.clip, context, *animator);
            if (Live(item, true) == nullptr)
                break;
        }
        if (item.animator != nullptr)
            item.animator->m_Flags &= ~Animator::kFlagFiringEvents;
        item.events.clear();
    }

    static void FinishFrame(WorkItem& item)
    {
        Animator* animator = item.animator;
        GameObject* gameObject = animator->GetGameObject();
        if (gameObject == nullptr || !gameObject->IsActive())
            return;
        animator->m_Flags |= Animator::kFlagInUpdate;
        const Animator::ControllerBindings& c = animator->m_ControllerBindings;
        const quorrel::ValueArray& values = *animator->m_AvatarBindings.output->values;
        for (size_t i = 0; i < c.floats.size() && i < values.m_FloatCount; ++i)
            if (c.floats[i].targetWord != 0)
                AnimationBindingCache::WriteBoundFloat(c.floats[i], values.m_FloatValues[i]);
        if (Transform* root = animator->GetAvatarRoot())
            root->QueueChanges();
        if (item.deltaTime != 0.0f)
            animator->m_Pending = false;
        animator->m_Flags &= ~Animator::kFlagInUpdate;
    }
};

bool Animator::IsPassRunning()
{
    return AnimatorUpdateState::g_PassDepth > 0;
}

int Animator::GetLastWriteJobCount()
{
    return AnimatorUpdateState::g_LastWriteGroups.load(std::memory_order_relaxed);
}

float Animator::ComputeDeltaTime(float graphDelta) const
{
    if (m_UpdateMode == kUpdateUnscaledTime && IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerIfExists())
            return time->GetUnscaledDeltaTime();
    return graphDelta;
}

void Animator::StateMachinePass(const dynamic_array<PlayableOutput*>& outputs, int)
{
    UpdateAnimators(outputs, true, false, false);
}

void Animator::WritePass(const dynamic_array<PlayableOutput*>& outputs, int)
{
    UpdateAnimators(outputs, false, true, false);
}

void Animator::UpdateAnimators(const dynamic_array<PlayableOutput*>& outputs, bool stateMachine, bool write, bool forced)
{
    using Detail = AnimatorUpdateDetail;
    if (outputs.empty())
        return;
    AnimatorUpdateState::PassScope running;
    PlayableGraph* graph = outputs[0]->GetGraph();
    const float graphDelta = graph != nullptr ? static_cast<float>(graph->GetLastDelta()) : 0.0f;

    if (stateMachine)
    {
        for (PlayableOutput* output : outputs)
            if (Animator* animator = Detail::TargetOf(output); animator != nullptr && output->GetSourcePlayable() == nullptr)
                animator->EnsureBound();
        Detail::Pass pass;
        Detail::CollectWork(outputs, pass.items, false, forced, graphDelta);
        for (Detail::WorkItem& item : pass.items)
            Detail::PrepareItem(item);
        if (!pass.items.empty())
            Detail::RunBatch(&Detail::StateMachineJob, &pass.items, static_cast<int>(pass.items.size()));
        {
            ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
            for (Detail::WorkItem& item : pass.items)
            {
                if (Detail::Live(item, forced) == nullptr)
                    continue;
                Detail::FireEvents(item);
                if (Detail::Live(item, forced) != nullptr)
                    item.animator->SendStateMessages(7);
            }
        }
        for (Detail::WorkItem& item : pass.items)
        {
            Animator* animator = Detail::Live(item, forced);
            if (animator == nullptr)
                continue;
            for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                playable->AdvanceStartState();
            animator->ApplyRootMotion();
            if ((animator = Detail::Live(item, forced)) == nullptr)
                continue;
            if (!animator->m_Visible && item.deltaTime != 0.0f)
                animator->m_Pending = false;
        }
    }

    if (write)
    {
        Detail::Pass pass;
        Detail::CollectWork(outputs, pass.items, true, forced, graphDelta);
        for (Detail::WorkItem& item : pass.items)
        {
            Detail::PrepareItem(item);
            item.writeNeeded = true;
        }
        if (!pass.items.empty())
        {
            Detail::RunBatch(&Detail::PoseJob, &pass.items, static_cast<int>(pass.items.size()));
            Detail::GroupByHierarchy(pass);
            AnimatorUpdateState::g_LastWriteGroups.store(static_cast<int>(pass.groups.size()), std::memory_order_relaxed);
            Detail::RunBatch(&Detail::WriteJob, &pass, static_cast<int>(pass.groups.size()));
        }
        ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
        for (Detail::WorkItem& item : pass.items)
            if (Detail::Live(item, forced) != nullptr)
                Detail::FinishFrame(item);
    }
}

bool Animator::SendStateMessages(int32_t messages)
{
    if (!m_HasBehaviourInstances)
        return false;
    bool sent = false;
    const int32_t id = GetInstanceID();
    for (size_t p = 0; p < m_ControllerPlayables.size(); ++p)
    {
        AnimatorControllerPlayable* playable = m_ControllerPlayables[p];
        const AnimatorControllerPlayable::Memory& memory = playable->GetMemory();
        if (!playable->HasBehaviours() || !playable->IsValid() || memory.workspace == nullptr)
            continue;
        StateMachineBehaviourPlayer player(playable);
        player.Bind(this, playable->GetHandle());
        for (int layer = 0; layer < playable->GetLayerCount(); ++layer)
        {
            const UInt32 machine = memory.constant->m_LayerArray[layer]->m_StateMachineIndex;
            if (static_cast<SInt32>(machine) >= memory.workspace->stateMachineCount)
                continue;
            const quorrel::StateMachineOutput& output = *memory.workspace->stateMachineOutputs[machine];
            // The state being left or current, the interrupted one, then the one being entered.
            const SInt32 sets[3] = {output.currentMessage, output.interruptedMessage, output.nextMessage};
            const int which[3] = {0, 3, 1};
            for (int k = 0; k < 3; ++k)
            {
                // A message may have destroyed or unbound the animator.
                if (Object::IDToPointer(id) != this || !IsBound())
                    return sent;
                const uint32_t bits = sets[k] == quorrel::kNoStateMessage ? 0u : static_cast<uint32_t>(sets[k] & messages);
                if (bits == 0)
                    continue;
                AnimatorStateInfo info;
                if (!playable->GetStateInfo(layer, which[k], info) && k == 0)
                    playable->GetStateInfo(layer, 2, info);
                sent = player.SendStateMessage(&info, info.fullPathID, layer, bits) || sent;
            }
        }
    }
    return sent;
}
