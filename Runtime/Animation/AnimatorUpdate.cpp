// The animators' two passes over the animation outputs the director hands in: the state-machine
// pass (the controller playables' motion step, animation events, state-machine behaviour
// messages and root motion) and the write pass (the pose step and the writes to transforms and
// properties). Each pass gathers one work item per animator on the main thread, evaluates the
// items as one job each, and sends messages and applies results on the main thread between the
// job batches. Transforms are written by one job per transform hierarchy, so animators that share
// a hierarchy are written one after the other in list order. Humanoid animators also retarget
// their human pose, solve its IK goals and build their avatar skeleton pose between the pose and
// write jobs, and hear "OnAnimatorIK" once per layer with an IK pass.
#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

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
    /// An item's playables: almost always one (the animator's own controller), so a few are
    /// held in place and only more than that go to the heap.
    class WeightedList
    {
    public:
        size_t size() const { return m_Size; }
        const Weighted& operator[](size_t i) const { return data()[i]; }
        const Weighted* begin() const { return data(); }
        const Weighted* end() const { return data() + m_Size; }
        void push_back(const Weighted& entry) { Insert(m_Size, entry); }
        void push_front(const Weighted& entry) { Insert(0, entry); }

    private:
        static constexpr size_t kInline = 4;
        const Weighted* data() const { return m_Size <= kInline ? m_Inline : m_Heap.data(); }
        void Insert(size_t at, const Weighted& entry)
        {
            if (m_Size < kInline)
            {
                for (size_t i = m_Size; i > at; --i)
                    m_Inline[i] = m_Inline[i - 1];
                m_Inline[at] = entry;
            }
            else
            {
                if (m_Size == kInline)
                    m_Heap.assign(m_Inline, m_Inline + kInline);
                m_Heap.insert(m_Heap.begin() + static_cast<std::ptrdiff_t>(at), entry);
            }
            ++m_Size;
        }
        Weighted m_Inline[kInline] = {};
        std::vector<Weighted> m_Heap;
        size_t m_Size = 0;
    };
    struct WorkItem
    {
        int32_t animatorID = 0;
        Animator* animator = nullptr;
        uint32_t erasures = 0; ///< the instance-id map's erasure count when the animator was last known alive
        const void* hierarchy = nullptr;
        float deltaTime = 0.0f;
        WeightedList playables;
        AnimationClipEventList events{kMemTempAlloc};
        bool writeNeeded = false;
    };
    /// Items grouped by transform hierarchy: the item indices group after group, and where
    /// each group starts (one list for the whole pass instead of one per group).
    struct Groups
    {
        std::vector<size_t> order;
        std::vector<size_t> starts;
        size_t size() const { return starts.size(); }
        bool empty() const { return starts.empty(); }
        size_t Begin(size_t group) const { return starts[group]; }
        size_t End(size_t group) const { return group + 1 < starts.size() ? starts[group + 1] : order.size(); }
    };
    struct Pass
    {
        std::vector<WorkItem> items;
        Groups groups;
        std::vector<size_t> humans; ///< the humanoid items
        Groups humanGroups;
    };
    /// A batch of write jobs: one group of items each.
    struct WriteBatch
    {
        Pass* pass;
        const Groups* groups;
    };

    static uint32_t ErasureCount()
    {
        const InstanceIDMap* map = GetInstanceIDMap();
        return map != nullptr ? map->GetErasureCount() : 0;
    }

    /// The animator of an item while it is alive and bound (and enabled unless forced). The pass
    /// asks this after every message; while no object has left the instance-id map since the
    /// animator was last seen alive, it still is, and its id is not looked up again.
    static Animator* Live(WorkItem& item, bool forced)
    {
        if (item.animator == nullptr)
            return nullptr;
        const InstanceIDMap* map = GetInstanceIDMap();
        if (map == nullptr || map->GetErasureCount() != item.erasures)
        {
            const uint32_t erasures = ErasureCount();
            Object* object = Object::IDToPointer(item.animatorID);
            if (object == nullptr || object != item.animator)
            {
                item.animator = nullptr;
                return nullptr;
            }
            item.erasures = erasures;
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

    /// Main thread: the animator fields every per-item loop reads (its state, enabled and
    /// bound flags, its bindings' heads, its controller playables), asked for a few items ahead.
    /// A prefetch only: the animator may have gone since the item was made.
    static constexpr size_t kItemFetchAhead = 4;
    static void FetchAnimator(const Animator* animator)
    {
        if (animator == nullptr)
            return;
        __builtin_prefetch(animator);
        __builtin_prefetch(&animator->m_Flags);
        __builtin_prefetch(&animator->m_AvatarBindings);
        __builtin_prefetch(&animator->m_ControllerBindings);
        __builtin_prefetch(&animator->m_ControllerPlayables);
    }
    static void FetchItemAhead(const std::vector<WorkItem>& items, size_t i)
    {
        if (i + kItemFetchAhead < items.size())
            FetchAnimator(items[i + kItemFetchAhead].animator);
    }

    static void CollectWork(const dynamic_array<PlayableOutput*>& outputs, std::vector<WorkItem>& items, bool writeRule, bool forced, float graphDelta)
    {
        items.reserve(outputs.size());
        for (size_t o = 0; o < outputs.size(); ++o)
        {
            PlayableOutput* output = outputs[o];
            // Outputs and their animators lie apart: the output a few ahead, and the animator of
            // the one before it, whose output has arrived by then.
            if (o + 2 * kItemFetchAhead < outputs.size())
                __builtin_prefetch(outputs[o + 2 * kItemFetchAhead]);
            if (o + kItemFetchAhead < outputs.size())
                FetchAnimator(TargetOf(outputs[o + kItemFetchAhead]));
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
                    existing->playables.push_front(entry);
                else
                    existing->playables.push_back(entry);
                continue;
            }
            WorkItem item;
            item.animatorID = animator->GetInstanceID();
            item.animator = animator;
            item.erasures = ErasureCount();
            Transform* root = animator->GetAvatarRoot();
            item.hierarchy = root != nullptr ? static_cast<const void*>(root->GetTransformAccess().hierarchy) : nullptr;
            item.deltaTime = animator->ComputeDeltaTime(graphDelta);
            item.playables.push_back(entry);
            items.push_back(std::move(item));
        }
    }

    /// Main thread, before the jobs: the playables rebind to the animator's layout when their
    /// subtree changed, and get their evaluation memory. The world placement is read where a
    /// step uses it: root motion in the state-machine pass, the humanoid retarget in the write
    /// pass.
    static void PrepareItem(WorkItem& item, bool writePass)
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
        if (animator.IsHumanoid() || (!writePass && (animator.m_EvaluationConstant.rootMotion || animator.m_ApplyRootMotion)))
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
        if (from.humanPoseWritten && from.humanPose != nullptr && into.humanPose != nullptr)
        {
            quorrel::LerpHumanPose(*into.humanPose, *from.humanPose, quorrel::FullHumanPoseMask(), weight);
            if (from.secondHumanPose != nullptr && into.secondHumanPose != nullptr)
                quorrel::LerpHumanPose(*into.secondHumanPose, *from.secondHumanPose, quorrel::FullHumanPoseMask(), weight);
            into.humanPoseWritten = true;
        }
    }

    /// A record's values set to the defaults before a step. The motion step reads and writes
    /// only the root's transform values and the floats (the pose step starts again from every
    /// default), so it copies just those instead of every bone's values.
    static void StartFromDefaults(const AnimationEvaluationConstant& constant, const quorrel::ValueArray& defaults, quorrel::ValueArray& values, bool pose)
    {
        if (pose)
        {
            quorrel::CopyValueArray(defaults, values);
            return;
        }
        if (constant.hasRootBindings)
            quorrel::CopyTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, defaults, values);
        quorrel::CopyFloatValues(defaults, values);
    }

    /// The item's playables into the animator's output, blended by weight in list order.
    static void EvaluatePlayables(WorkItem& item, bool pose)
    {
        Animator& animator = *item.animator;
        const AnimationEvaluationConstant& constant = animator.m_EvaluationConstant;
        AnimationEvaluationOutput& output = *animator.m_AvatarBindings.output;
        const quorrel::ValueArray& defaults = *animator.m_ControllerBindings.defaults;
        StartFromDefaults(constant, defaults, *output.values, pose);
        quorrel::ClearValueMask(*output.valueMask);
        if (!pose)
            ResetOutputMotion(output);
        quorrel::memory::Allocator& temporaries = GetAnimationTemporaryAllocator();
        // The playables may change the mask's flags during a step: every value is asked for again.
        quorrel::ValueArrayMask* inputMask = animator.m_AvatarBindings.inputMask;
        if (inputMask == nullptr)
            return;
        quorrel::SetValueMask(*inputMask, true);
        AnimationEvaluationInput input;
        input.valueMask = inputMask;
        input.floatValues = output.values->m_FloatCount > 0;
        input.avatarInput = &animator.m_AvatarBindings.input;
        const bool direct = item.playables.size() == 1 && item.playables[0].weight == 1.0f;
        if (pose && constant.humanoid)
            ResetOutputHumanPoses(output);
        AnimationEvaluationOutput* scratch =
            direct ? nullptr : CreateEvaluationOutput(constant.valueSet, output.motion != nullptr, constant.humanoid, constant.singleHumanPose, temporaries);
        bool first = true;
        for (const Weighted& w : item.playables)
        {
            AnimationEvaluationOutput* target = direct ? &output : scratch;
            if (target == nullptr)
                break;
            if (!direct)
            {
                StartFromDefaults(constant, defaults, *target->values, pose);
                quorrel::ClearValueMask(*target->valueMask);
                if (!pose)
                    ResetOutputMotion(*target);
                else if (constant.humanoid)
                    ResetOutputHumanPoses(*target);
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
    }

    /// Whether the motion step gives the animator anything: root motion, the root's transform
    /// values, float values (curves, and the controller parameters they drive), a humanoid's
    /// records or a target being matched. A generic rig whose curves all drive other bones gets
    /// nothing from it; its clips are then sampled once, by the pose step, instead of the walk
    /// over its playables running twice a frame.
    static bool MotionStepHasResults(const Animator& animator)
    {
        const AnimationEvaluationConstant& constant = animator.m_EvaluationConstant;
        const AnimationEvaluationOutput& output = *animator.m_AvatarBindings.output;
        return constant.rootMotion || constant.humanoid || constant.hasRootBindings || output.values == nullptr || output.values->m_FloatCount > 0 ||
               animator.m_AvatarBindings.input.targetIndex >= 0;
    }

    static void StateMachineJob(void* data, unsigned index)
    {
        std::vector<WorkItem>& items = *static_cast<std::vector<WorkItem>*>(data);
        FetchAhead(items.size(), index, [&](size_t i) -> const WorkItem& { return items[i]; });
        WorkItem& item = items[index];
        Animator* animator = item.animator;
        if (animator == nullptr || !animator->IsBound())
            return;
        if (MotionStepHasResults(*animator))
            EvaluatePlayables(item, false);
        else
            ResetOutputMotion(*animator->m_AvatarBindings.output);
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

    /// The humanoid records as the avatar steps read them.
    static quorrel::AvatarEvalOutput HumanView(Animator& animator)
    {
        AnimationEvaluationOutput& output = *animator.m_AvatarBindings.output;
        Animator::HumanoidWorkspace& h = animator.m_Humanoid;
        quorrel::AvatarEvalOutput view;
        view.skeletonPose = h.skeletonPose;
        view.motion = output.motion;
        view.humanPose = output.humanPose;
        view.basePose = output.secondHumanPose != nullptr ? output.secondHumanPose : h.placement;
        return view;
    }

    static Animator* HumanItem(std::vector<WorkItem>& items, unsigned index, const std::vector<size_t>& humans)
    {
        WorkItem& item = items[humans[index]];
        Animator* animator = item.animator;
        if (animator == nullptr || !animator->IsBound() || !animator->IsHumanoid() || animator->m_AvatarBindings.output->humanPose == nullptr)
            return nullptr;
        return animator;
    }

    /// The evaluated human pose retargeted onto the human skeleton, in the avatar's frame (the
    /// animator's world placement).
    static void RetargetJob(void* data, unsigned index)
    {
        Pass& pass = *static_cast<Pass*>(data);
        Animator* animator = HumanItem(pass.items, index, pass.humans);
        if (animator == nullptr)
            return;
        Animator::HumanoidWorkspace& h = animator->m_Humanoid;
        const Animator::AvatarBindings& a = animator->m_AvatarBindings;
        h.state->m_AvatarX.t = quorrel::float3{a.worldPosition.x, a.worldPosition.y, a.worldPosition.z, 0.0f};
        h.state->m_AvatarX.q = quorrel::float4{a.worldRotation.x, a.worldRotation.y, a.worldRotation.z, a.worldRotation.w};
        h.state->m_AvatarX.s = quorrel::float3{a.worldScale.x, a.worldScale.y, a.worldScale.z, 0.0f};
        h.params->deltaTime = pass.items[pass.humans[index]].deltaTime;
        quorrel::AvatarEvalOutput view = HumanView(*animator);
        quorrel::PrepareHumanIK(*a.constant, *h.params, view, *h.state, *h.scratch, h.single);
    }

    /// The IK goals solved, the limb twist spread and the avatar skeleton pose built.
    static void HumanIKJob(void* data, unsigned index)
    {
        Pass& pass = *static_cast<Pass*>(data);
        Animator* animator = HumanItem(pass.items, index, pass.humans);
        if (animator == nullptr || !animator->m_Humanoid.ikNeeded)
            return;
        Animator::HumanoidWorkspace& h = animator->m_Humanoid;
        const quorrel::AvatarConstant& constant = *animator->m_AvatarBindings.constant;
        quorrel::AvatarEvalOutput view = HumanView(*animator);
        quorrel::RunHumanIKPass(constant, *h.params, view, *h.state, *h.scratch, h.ikFirst);
        quorrel::WriteHumanToAvatarSkeleton(constant, *h.params, view, *h.state, *h.scratch);
        h.skeletonPoseReady = true;
        animator->PublishSkinningPose();
    }

    /// Bones lie far apart in memory, and each write reads the bone's transform and then its slot
    /// in the hierarchy's local values: both are asked for a few bindings ahead, so that the
    /// cache misses of several bones overlap instead of coming one after the other.
    static constexpr size_t kFetchAhead = 8;
    static void FetchTransform(const Transform* t)
    {
        if (t != nullptr)
            __builtin_prefetch(&t->GetTransformAccess());
    }
    static void FetchLocalSlot(const Transform* t)
    {
        if (t == nullptr)
            return;
        const TransformAccess& access = t->GetTransformAccess();
        if (access.hierarchy != nullptr && access.hierarchy->localTRS != nullptr && access.index < access.hierarchy->capacity)
            __builtin_prefetch(&access.hierarchy->localTRS[access.index], 1);
    }

    static void FetchBones(const WorkItem& item)
    {
        const Animator* animator = item.animator;
        if (animator == nullptr || !animator->IsBound())
            return;
        for (const Animator::TransformBinding& binding : animator->m_ControllerBindings.transforms)
            FetchTransform(binding.transform);
    }

    /// A write stores into the hierarchy's local values and marks the slot's subtree changed
    /// (sizes, interests, changed sets: three more arrays). A rig's bones sit in its root's
    /// hierarchy, so those arrays are asked for once per hierarchy before its poses are
    /// evaluated, and the marks then find them in the cache. Only hierarchies up to a bounded
    /// size: a larger one holds far more than the rig (the scene's roots under one parent).
    static constexpr uint32_t kFetchHierarchySlots = 256;
    static void FetchRange(const void* begin, size_t bytes, int write)
    {
        const char* p = static_cast<const char*>(begin);
        for (size_t offset = 0; offset < bytes; offset += 64)
        {
            if (write != 0)
                __builtin_prefetch(p + offset, 1);
            else
                __builtin_prefetch(p + offset, 0);
        }
    }
    static bool FetchesWholeHierarchy(const void* hierarchy)
    {
        const TransformHierarchy* h = static_cast<const TransformHierarchy*>(hierarchy);
        return h != nullptr && h->capacity != 0 && h->capacity <= kFetchHierarchySlots;
    }
    static void FetchHierarchy(const void* hierarchy)
    {
        const TransformHierarchy* h = static_cast<const TransformHierarchy*>(hierarchy);
        if (!FetchesWholeHierarchy(h))
            return;
        const size_t n = h->capacity;
        if (h->localTRS != nullptr)
            FetchRange(h->localTRS, n * sizeof(TransformTRS), 1);
        if (h->subtreeSize != nullptr)
            FetchRange(h->subtreeSize, n * sizeof(uint32_t), 0);
        if (h->interestedSystems != nullptr)
            FetchRange(h->interestedSystems, n * sizeof(uint64_t), 0);
        if (h->changedSystems != nullptr)
            FetchRange(h->changedSystems, n * sizeof(uint64_t), 1);
    }

    /// slotsFetched: the item's hierarchy arrays were asked for whole (FetchHierarchy), so the
    /// bones' slots need no fetch of their own (which would first wait for the bone's transform).
    static void WriteItem(WorkItem& item, bool slotsFetched = false)
    {
        Animator* animator = item.animator;
        if (animator == nullptr || !item.writeNeeded || !animator->IsBound())
            return;
        item.writeNeeded = false;
        const Animator::ControllerBindings& c = animator->m_ControllerBindings;
        const quorrel::ValueArray& values = *animator->m_AvatarBindings.output->values;
        GameObject* gameObject = animator->GetGameObject();
        Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        const Animator::HumanoidWorkspace& h = animator->m_Humanoid;
        if (h.active && h.skeletonPoseReady)
            for (size_t n = 0; n < h.nodes.size() && n < h.skeletonPose->m_Count; ++n)
            {
                Transform* t = h.nodes[n];
                if (t == nullptr || t == own)
                    continue;
                const quorrel::xform& x = h.skeletonPose->m_X[n];
                t->SetLocalPositionInternal(Vector3f(x.t.x, x.t.y, x.t.z), 0);
                t->SetLocalRotationInternal(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), 0);
                t->SetLocalScaleInternal(Vector3f(x.s.x, x.s.y, x.s.z), 0);
            }
        const size_t count = c.transforms.size();
        for (size_t k = 0; k < count && k < kFetchAhead; ++k)
            FetchTransform(c.transforms[k].transform);
        for (size_t k = 0; k < count; ++k)
        {
            if (k + kFetchAhead < count)
                FetchTransform(c.transforms[k + kFetchAhead].transform);
            if (!slotsFetched && k + kFetchAhead / 2 < count)
                FetchLocalSlot(c.transforms[k + kFetchAhead / 2].transform);
            const Animator::TransformBinding& binding = c.transforms[k];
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
        WriteBatch& batch = *static_cast<WriteBatch*>(data);
        const Groups& groups = *batch.groups;
        for (size_t k = groups.Begin(index); k < groups.End(index); ++k)
            WriteItem(batch.pass->items[groups.order[k]]);
    }

    /// The records an item's evaluation starts on lie in separate blocks (the animator, its
    /// playables, its output's values, its game object's components): a job asks for the next
    /// jobs' records while it works, in steps, since each step's addresses are read from what
    /// the step before brought in. The animators are alive here: no script runs between the
    /// gathering of the items and their jobs.
    static void FetchLine(const void* p)
    {
        __builtin_prefetch(p);
    }
    static void FetchItemShallow(const WorkItem& item)
    {
        const Animator* animator = item.animator;
        if (animator == nullptr)
            return;
        FetchLine(animator);
        FetchLine(&animator->m_EvaluationConstant);
        FetchLine(&animator->m_AvatarBindings.output);
        FetchLine(&animator->m_ControllerBindings.transforms);
        for (const Weighted& w : item.playables)
        {
            FetchLine(w.playable);
            FetchLine(reinterpret_cast<const char*>(w.playable) + 64);
            FetchLine(reinterpret_cast<const char*>(w.playable) + 128);
        }
    }
    static void FetchItemRecords(const WorkItem& item)
    {
        const Animator* animator = item.animator;
        if (animator == nullptr)
            return;
        FetchLine(animator->m_AvatarBindings.output);
        FetchLine(animator->m_ControllerBindings.defaults);
        FetchLine(animator->m_AvatarBindings.inputMask);
        FetchLine(animator->m_ControllerBindings.transforms.data());
        FetchLine(animator->GetGameObject());
    }
    /// The output's value records, and the game object's components, among which the write
    /// looks the animator's own transform up.
    static void FetchItemValues(const WorkItem& item)
    {
        const Animator* animator = item.animator;
        if (animator == nullptr)
            return;
        if (const AnimationEvaluationOutput* output = animator->m_AvatarBindings.output)
        {
            FetchLine(output->values);
            FetchLine(output->valueMask);
        }
        if (const GameObject* gameObject = animator->GetGameObject())
            FetchLine(gameObject->GetComponentArray().data());
    }
    template<class ItemAt>
    static void FetchAhead(size_t count, unsigned index, ItemAt&& itemAt)
    {
        if (index + 3 < count)
            FetchItemShallow(itemAt(index + 3));
        if (index + 2 < count)
            FetchItemRecords(itemAt(index + 2));
        if (index + 1 < count)
            FetchItemValues(itemAt(index + 1));
    }
    static void FetchGroupAhead(const WriteBatch& batch, unsigned index)
    {
        const Groups& groups = *batch.groups;
        const std::vector<WorkItem>& items = batch.pass->items;
        FetchAhead(groups.size(), index, [&](size_t g) -> const WorkItem& { return items[groups.order[groups.Begin(g)]]; });
    }

    /// A generic pass's poses and writes in one job per hierarchy group: the group's poses are
    /// evaluated in list order, then written in list order. Nothing on the main thread sits
    /// between the two steps without humanoids, and a pose reads no transform, so this gives the
    /// results of a pose batch followed by a write batch with one wait instead of two.
    static void PoseAndWriteJob(void* data, unsigned index)
    {
        WriteBatch& batch = *static_cast<WriteBatch*>(data);
        const Groups& groups = *batch.groups;
        FetchGroupAhead(batch, index);
        // The bones' transforms are asked for before the poses: they arrive while the poses are
        // evaluated, and the writes then start on them at once.
        for (size_t k = groups.Begin(index); k < groups.End(index); ++k)
            FetchBones(batch.pass->items[groups.order[k]]);
        const void* hierarchy = batch.pass->items[groups.order[groups.Begin(index)]].hierarchy;
        FetchHierarchy(hierarchy);
        for (size_t k = groups.Begin(index); k < groups.End(index); ++k)
            PoseJob(&batch.pass->items, static_cast<unsigned>(groups.order[k]));
        const bool slotsFetched = FetchesWholeHierarchy(hierarchy);
        for (size_t k = groups.Begin(index); k < groups.End(index); ++k)
            WriteItem(batch.pass->items[groups.order[k]], slotsFetched);
    }

    static void RunWrites(Pass& pass, const Groups& groups)
    {
        if (groups.empty())
            return;
        WriteBatch batch{&pass, &groups};
        RunBatch(&WriteJob, &batch, static_cast<int>(groups.size()));
    }

    /// Whether layer `layer` of a controller playable asks for an IK pass.
    static bool LayerHasIKPass(const AnimatorControllerPlayable& playable, int layer)
    {
        const AnimatorControllerPlayable::Memory& memory = playable.GetMemory();
        if (!playable.IsValid() || memory.constant == nullptr || layer >= playable.GetLayerCount() || layer >= static_cast<int>(memory.constant->m_LayerCount))
            return false;
        return memory.constant->m_LayerArray[layer]->m_IKPass;
    }

    /// Main thread: "OnAnimatorIK" and the behaviours' IK message per layer, each followed by
    /// the IK solve and the humanoid writes of the animators a message went to. A message that
    /// disables, unbinds or destroys its animator ends that animator's remaining steps.
    static void SendIKMessages(Pass& pass, bool forced, int layers)
    {
        ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
        for (int layer = 0; layer < layers; ++layer)
        {
            bool any = false;
            for (size_t i : pass.humans)
            {
                WorkItem& item = pass.items[i];
                Animator* animator = Live(item, forced);
                bool marked = false;
                if (animator != nullptr)
                    for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
                    {
                        if (!LayerHasIKPass(*playable, layer))
                            continue;
                        animator->m_Flags |= Animator::kFlagSendingIK;
                        if (GameObject* gameObject = animator->GetGameObject())
                        {
                            MessageData data;
                            data.type = &MessageParameterType::Int;
                            data.intValue = layer;
                            gameObject->SendMessageAny(kAnimatorIK, data);
                        }
                        if (Live(item, forced) != nullptr)
                            animator->SendStateMessages(kStateIK);
                        if (item.animator != nullptr)
                            animator->m_Flags &= ~Animator::kFlagSendingIK;
                        marked = Live(item, forced) != nullptr;
                        break;
                    }
                if (item.animator != nullptr)
                {
                    Animator::HumanoidWorkspace& h = item.animator->m_Humanoid;
                    h.ikFirst = false;
                    h.ikNeeded = marked;
                }
                item.writeNeeded = marked;
                any = any || marked;
            }
            if (!any)
                continue;
            RunBatch(&HumanIKJob, &pass, static_cast<int>(pass.humans.size()));
            RunWrites(pass, pass.humanGroups);
        }
        // An animator a message disabled or unbound keeps the pose it had.
        for (WorkItem& item : pass.items)
            if (Live(item, forced) == nullptr)
                item.writeNeeded = false;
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

    static void GroupByHierarchy(const std::vector<WorkItem>& items, const std::vector<size_t>& order, Groups& groups)
    {
        // Items of one hierarchy stay in list order within their group.
        groups.order = order;
        std::stable_sort(groups.order.begin(), groups.order.end(), [&](size_t a, size_t b) { return items[a].hierarchy < items[b].hierarchy; });
        groups.starts.clear();
        groups.starts.reserve(groups.order.size());
        for (size_t k = 0; k < groups.order.size(); ++k)
            if (k == 0 || items[groups.order[k]].hierarchy != items[groups.order[k - 1]].hierarchy)
                groups.starts.push_back(k);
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
        for (size_t i = 0; i < pass.items.size(); ++i)
        {
            Detail::FetchItemAhead(pass.items, i);
            Detail::PrepareItem(pass.items[i], false);
        }
        if (!pass.items.empty())
            Detail::RunBatch(&Detail::StateMachineJob, &pass.items, static_cast<int>(pass.items.size()));
        {
            ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
            for (size_t i = 0; i < pass.items.size(); ++i)
            {
                Detail::FetchItemAhead(pass.items, i);
                Detail::WorkItem& item = pass.items[i];
                if (Detail::Live(item, forced) == nullptr)
                    continue;
                Detail::FireEvents(item);
                if (Detail::Live(item, forced) != nullptr)
                    item.animator->SendStateMessages(7);
            }
        }
        for (size_t i = 0; i < pass.items.size(); ++i)
        {
            Detail::FetchItemAhead(pass.items, i);
            Detail::WorkItem& item = pass.items[i];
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
        int layers = 0;
        std::vector<size_t> all(pass.items.size());
        for (size_t i = 0; i < pass.items.size(); ++i)
        {
            Detail::FetchItemAhead(pass.items, i);
            Detail::WorkItem& item = pass.items[i];
            Detail::PrepareItem(item, true);
            item.writeNeeded = true;
            all[i] = i;
            layers = std::max(layers, item.animator->GetMaxLayerCount());
            if (item.animator->IsHumanoid())
            {
                pass.humans.push_back(i);
                item.animator->m_Humanoid.ikFirst = true;
                item.animator->m_Humanoid.ikNeeded = true;
            }
        }
        if (!pass.items.empty())
        {
            Detail::GroupByHierarchy(pass.items, all, pass.groups);
            AnimatorUpdateState::g_LastWriteGroups.store(static_cast<int>(pass.groups.size()), std::memory_order_relaxed);
            if (pass.humans.empty())
            {
                Detail::WriteBatch batch{&pass, &pass.groups};
                Detail::RunBatch(&Detail::PoseAndWriteJob, &batch, static_cast<int>(pass.groups.size()));
            }
            else
            {
                Detail::RunBatch(&Detail::PoseJob, &pass.items, static_cast<int>(pass.items.size()));
                const int humans = static_cast<int>(pass.humans.size());
                Detail::GroupByHierarchy(pass.items, pass.humans, pass.humanGroups);
                Detail::RunBatch(&Detail::RetargetJob, &pass, humans);
                Detail::RunBatch(&Detail::HumanIKJob, &pass, humans);
                Detail::RunWrites(pass, pass.humanGroups);
                Detail::SendIKMessages(pass, forced, layers);
                Detail::RunWrites(pass, pass.groups);
            }
        }
        ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
        for (size_t i = 0; i < pass.items.size(); ++i)
        {
            Detail::FetchItemAhead(pass.items, i);
            if (Detail::Live(pass.items[i], forced) != nullptr)
                Detail::FinishFrame(pass.items[i]);
        }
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
                // An exit goes to the state just left: by then the state machine has made the
                // entered state current and keeps the one left as its exit state.
                const bool leaving = k == 0 && (bits & kStateExit) != 0;
                if (!playable->GetStateInfo(layer, leaving ? 2 : which[k], info) && k == 0)
                    playable->GetStateInfo(layer, leaving ? 0 : 2, info);
                sent = player.SendStateMessage(&info, info.fullPathID, layer, bits) || sent;
            }
        }
    }
    return sent;
}
