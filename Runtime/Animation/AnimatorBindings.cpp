// The animator's bindings and its own playable graph: the avatar bindings (the constant in use,
// the avatar root found in the scene, the evaluation output), the controller bindings (the
// animation set of the controller or of the bound playables, its transform and property values
// bound under the avatar root with their defaults read from the scene), the graph with its
// animation output and controller playable, and the list of outputs that target the animator.
// Main thread.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Checksum.h"

// Binds an animator's animation values to scene transforms and properties, and keeps the playable
// graph that drives them. BuildBindings runs the stages in order: release the old state, find the
// avatar root, make sure the graph and controller playable exist, bind the animation set, then
// hand one evaluation constant to the playables. Transforms are matched by the CRC32 of their path
// below the avatar root, so names and hierarchy decide what gets animated. The stages share
// m_AvatarBindings, m_ControllerBindings and m_Humanoid, whose memory comes from
// m_BindingAllocator. Most rebuilding and releasing is held back while kFlagInUpdate is set.
// Changes to the bound outputs drop the controller bindings, and EnsureBound builds them again.
struct AnimatorBindingsDetail
{
    struct Candidate
    {
        Transform* transform;
        int score;
    };

    static const char* NameOf(Transform& transform)
    {
        GameObject* owner = transform.GetGameObject();
        return owner != nullptr ? owner->GetName() : "";
    }

    /// Every transform below root (root first, depth first) with its path from root.
    static void CollectPaths(Transform& root, dynamic_array<Transform*>& transforms, std::vector<std::string>& paths)
    {
        struct Entry
        {
            Transform* transform;
            std::string path;
        };
        // An explicit stack replaces recursion. The two output arrays grow in step, so
        // transforms[i] belongs to paths[i]. A root with children A and C, where A has a child B,
        // gives the root with an empty path, then "A", "A/B" and "C".
        std::vector<Entry> pending{{&root, std::string()}};
        while (!pending.empty())
        {
            Entry entry = std::move(pending.back());
            pending.pop_back();
            transforms.push_back(entry.transform);
            // Children are pushed last to first, so child 0 is popped next and the scene's sibling
            // order is kept. Searches that take the first match depend on that order.
            for (int i = entry.transform->GetChildrenCount(); i-- > 0;)
            {
                Transform* child = entry.transform->GetChild(i);
                // A direct child of the root gets its bare name without a leading slash, because
                // the stored hashes are compared with paths in that form.
                pending.push_back({child, entry.path.empty() ? std::string(NameOf(*child)) : entry.path + "/" + NameOf(*child)});
            }
            // The path is moved out last, since the child paths above are still built from it.
            paths.push_back(std::move(entry.path));
        }
    }

    static uint32_t PathHash(const std::string& path)
    {
        // The root's own empty path maps to 0, so a binding whose path hash is 0 resolves to the
        // root itself.
        return path.empty() ? 0u : ComputeCRC32(path.data(), path.size());
    }

    /// Full hierarchy: matches of the skeleton's nodes below `node` among the children of
    /// `transform` whose path from the candidate is `path`.
    static int ScoreNode(const quorrel::Skeleton& skeleton, int node, Transform& transform, const std::string& path, int depth)
    {
        // Bounds the recursion, so parent links that form a loop or a very deep skeleton cannot
        // exhaust the stack.
        if (depth > 256)
            return 0;
        int score = 0;
        for (UInt32 j = 0; j < skeleton.m_NodeCount; ++j)
        {
            // Takes the direct children of node. Nodes at or past m_IDCount have no path hash to
            // compare with and are passed over.
            if (skeleton.m_Node[j].m_ParentId != node || j >= skeleton.m_IDCount)
                continue;
            for (int c = 0; c < transform.GetChildrenCount(); ++c)
            {
                Transform* child = transform.GetChild(c);
                const std::string childPath = path.empty() ? std::string(NameOf(*child)) : path + "/" + NameOf(*child);
                if (PathHash(childPath) == skeleton.m_ID[j])
                {
                    score += 1 + ScoreNode(skeleton, static_cast<int>(j), *child, childPath, depth + 1);
                    // A skeleton node counts once, for the first child that matches, even when
                    // siblings share a name.
                    break;
                }
            }
        }
        return score;
    }

    /// Optimised hierarchy: direct children whose name hash is one of the skeleton's names.
    static int ScoreChildren(const quorrel::AvatarConstant& constant, Transform& candidate)
    {
        int score = 0;
        for (int c = 0; c < candidate.GetChildrenCount(); ++c)
        {
            const char* name = NameOf(*candidate.GetChild(c));
            const uint32_t hash = PathHash(name);
            for (UInt32 k = 0; k < constant.m_SkeletonNameIDCount; ++k)
                score += constant.m_SkeletonNameIDArray[k] == hash ? 1 : 0;
        }
        return score;
    }

    static void WriteVector(quorrel::float3& out, const Vector3f& v)
    {
        out.x = v.x;
        out.y = v.y;
        out.z = v.z;
        // This float3 carries a fourth component, which is cleared so that no stale value stays in
        // the array.
        out.w = 0.0f;
    }
};

// ---- avatar root ----

Transform* Animator::FindAvatarRoot()
{
    using Detail = AnimatorBindingsDetail;
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    const quorrel::AvatarConstant* constant = m_AvatarBindings.constant;
    if (own == nullptr || constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_AvatarSkeleton->m_IDCount == 0)
        return own;
    const quorrel::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    std::vector<std::string> paths;
    Detail::CollectPaths(*own, candidates, paths);
    Transform* best = nullptr;
    int bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Node 0 stands for the candidate itself, so its name is not tested; scoring starts at the
        // nodes whose parent is 0.
        const int score = m_HasTransformHierarchy ? Detail::ScoreNode(skeleton, 0, *candidates[i], std::string(), 0)
                                                  : Detail::ScoreChildren(*constant, *candidates[i]);
        // The comparison is strict, so on a tie the candidate found first in depth-first order
        // wins, which favours a parent over its descendants.
        if (score > bestScore)
        {
            best = candidates[i];
            bestScore = score;
        }
        // No later candidate can do better than the transforms left after it.
        if (bestScore >= static_cast<int>(candidates.size() - i - 1) && best != nullptr)
            break;
    }
    return best != nullptr ? best : own;
}

// ---- building and releasing ----

void Animator::ReleaseAvatarBindings()
{
    // The fence is waited on before the output and the mask are destroyed, so that work still
    // behind it cannot touch freed memory.
    SyncFence(m_AvatarBindings.poseFence);
    if (m_AvatarBindings.output != nullptr)
        DestroyEvaluationOutput(m_AvatarBindings.output, m_BindingAllocator);
    if (m_AvatarBindings.inputMask != nullptr)
        quorrel::DestroyValueArrayMask(m_AvatarBindings.inputMask, m_BindingAllocator);
    m_AvatarBindings.output = nullptr;
    m_AvatarBindings.inputMask = nullptr;
    m_AvatarBindings.bound = false;
    m_AvatarBindings.genericDefault = false;
    m_AvatarBindings.constant = nullptr;
    m_AvatarBindings.root = nullptr;
    m_AvatarBindings.input = AnimatorAvatarInput();
}

// Returns the controller side to its unbound state, including the humanoid records that were built
// with it. It also copes with a build that stopped halfway, because the records are tested before
// they are destroyed. The avatar root and the evaluation output belong to ReleaseAvatarBindings
// and stay.
void Animator::ReleaseControllerBindings()
{
    ControllerBindings& c = m_ControllerBindings;
    m_ClipList.clear();
    // The list holds a transform once however many bindings use it, so one removal matches one
    // registration. Destroyed transforms have already been taken out by OnTransformEvent.
    for (Transform* transform : c.watched)
        Object::RemoveEvent(transform, &Animator::OnTransformEvent, this);
    c.watched.clear();
    c.transforms.clear();
    c.floats.clear();
    // The defaults were created from the set's value constant, so they go before the set does.
    if (c.defaults != nullptr)
        quorrel::DestroyValueArray(c.defaults, m_BindingAllocator);
    c.defaults = nullptr;
    // A set taken from the controller is borrowed and must not be destroyed here; one built from
    // the clip list is owned.
    if (c.ownsSet && c.set != nullptr)
        DestroyAnimationSet(c.set, m_BindingAllocator);
    c.set = nullptr;
    c.ownsSet = false;
    c.valueBinding = AnimatorValueBinding();
    c.rootPosition = c.rootRotation = c.rootScale = -1;
    c.valid = false;
    ReleaseHumanoidWorkspace();
    // The own playable's subtree let go of the old layout.
    if (AnimatorControllerPlayable* playable = GetControllerPlayable())
    {
        playable->DeallocateBindings();
        playable->SetClipSet(nullptr);
    }
    m_EvaluationConstant = AnimationEvaluationConstant();
    // Undoes the dependent links that BuildControllerBindings made to the clips of an owned set.
    m_ClipLinks.Clear();
}

// Does nothing during an update, because the evaluation in progress uses this memory.
void Animator::ReleaseBindings()
{
    if (HasFlag(kFlagInUpdate))
        return;
    SyncFence(m_AvatarBindings.poseFence);
    ReleaseAvatarBindings();
    ReleaseControllerBindings();
    // An active animator keeps its graph running and its controller playable, so a rebuild can
    // reuse both. An inactive one stops the graph before its playable is destroyed.
    if (!IsActiveAndEnabled() && GetGraph() != nullptr)
    {
        GetGraph()->Stop();
        DestroyControllerPlayable();
    }
    m_RecorderMode = 0;
    m_AvatarLink.Clear();
}

// Sets the avatar constant first, because FindAvatarRoot reads it to choose the root. False means
// that bound stays unset: either there is no constant and no transform hierarchy, or no root was
// found.
bool Animator::BuildAvatarBindings()
{
    Avatar* avatar = GetAvatar();
    const quorrel::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant != nullptr)
    {
        avatar->AddDependent(m_AvatarLink);
        m_AvatarBindings.constant = constant;
    }
    else
    {
        // Without a constant only a plain hierarchy can be animated.
        if (!m_HasTransformHierarchy)
            return false;
        m_AvatarBindings.genericDefault = true;
    }
    m_AvatarBindings.root = FindAvatarRoot();
    if (m_AvatarBindings.root == nullptr)
        return false;
    m_AvatarBindings.root->EnsureHierarchy();
    m_AvatarBindings.bound = true;
    ReadWorldPlacement();
    return true;
}

// The new placement starts equal to the current world placement, so until something changes it the
// two describe no movement. Without a transform the earlier values are left as they are.
void Animator::ReadWorldPlacement()
{
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (own == nullptr)
        return;
    own->GetPositionAndRotation(m_AvatarBindings.worldPosition, m_AvatarBindings.worldRotation);
    m_AvatarBindings.worldScale = own->GetLossyScale();
    m_AvatarBindings.newPosition = m_AvatarBindings.worldPosition;
    m_AvatarBindings.newRotation = m_AvatarBindings.worldRotation;
}

// Null means that the output currently has no animation source; callers then skip it and it adds
// no clips and no controller playables.
AnimationPlayable* Animator::EffectiveSource(const BoundOutput& bound)
{
    Playable* source = bound.source.Get();
    if (source == nullptr)
        return nullptr;
    if (source->m_Kind == kPlayableKindAnimation)
        return static_cast<AnimationPlayable*>(source);
    // A node of another kind passes the input at the output's port through.
    return FindAnimationInput(*source, bound.port);
}

// Needs a successful BuildAvatarBindings, since it dereferences the avatar root. It picks the
// animation set, resolves the bindings to transforms and properties, and records scene values as
// defaults. The valid flag is set near the end, so after an early failure the bindings count as
// unbound, and what was stored in c waits for ReleaseControllerBindings.
bool Animator::BuildControllerBindings()
{
    using Detail = AnimatorBindingsDetail;
    ControllerBindings& c = m_ControllerBindings;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    m_ClipList.clear();
    for (const BoundOutput& bound : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(bound))
            source->CollectClips(m_ClipList);
    AnimationSet* set = nullptr;
    bool owns = false;
    // The controller's own set is enough when the animator's own output is the sole bound one.
    // With a second output, m_BoundOutputs.size() is 2 and a set covering the clips of both
    // sources is built and owned instead.
    if (controller != nullptr && m_BoundOutputs.size() == 1 && m_BoundOutputs[0].output == m_Output)
    {
        set = controller->GetAnimationSet();
    }
    else if (!m_ClipList.empty())
    {
        set = BuildAnimationSet(m_ClipList.data(), m_ClipList.size(), m_BindingAllocator);
        owns = set != nullptr;
        for (AnimationClip* clip : m_ClipList)
            if (clip != nullptr)
                clip->GetDependents().AddUser(m_ClipLinks);
    }
    if (set == nullptr || set->m_ClipSet == nullptr || set->m_ClipSet->valueConstant == nullptr)
    {
        // The set has not been stored in c yet, so the normal release would not find it and it has
        // to be destroyed here.
        if (owns)
            DestroyAnimationSet(set, m_BindingAllocator);
        return false;
    }
    c.set = set;
    c.ownsSet = owns;
    const quorrel::ValueArrayConstant* values = set->m_ClipSet->valueConstant;
    c.defaults = quorrel::CreateValueArray(values, m_BindingAllocator);
    if (c.defaults == nullptr)
        return false;

    // Transforms under the avatar root by path hash.
    Transform& root = *m_AvatarBindings.root;
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject->QueryTransform();
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    std::vector<std::string> paths;
    Detail::CollectPaths(root, transforms, paths);
    // Returns the first match in depth-first order, so with duplicate paths the earlier sibling is
    // animated.
    const auto findByHash = [&](uint32_t hash) -> Transform* {
        for (size_t i = 0; i < transforms.size(); ++i)
            if (Detail::PathHash(paths[i]) == hash)
                return transforms[i];
        return nullptr;
    };
    // Value indexes count separately for each kind, because positions, rotations and scales live
    // in separate arrays. Attributes 1, 2, 1, 3 get the indexes 0, 0, 1, 0.
    int32_t positions = 0, rotations = 0, scales = 0;
    for (uint64_t i = 0; i < set->m_TransformBindingCount; ++i)
    {
        const TransformBindingKey& key = set->m_TransformBindings[i];
        TransformBinding binding;
        binding.attribute = key.attribute;
        binding.transform = findByHash(key.path);
        Transform* t = binding.transform;
        if (key.attribute == 1)
        {
            // The counter advances even when no transform was found; otherwise the later bindings
            // would point at the wrong values. The missing transform gets a neutral default: zero
            // position, identity rotation or unit scale.
            binding.valueIndex = positions++;
            const Vector3f v = t != nullptr ? t->GetLocalPosition() : Vector3f(0, 0, 0);
            Detail::WriteVector(c.defaults->m_PositionValues[binding.valueIndex], v);
            // Remembers which value drives the animator's own transform. The index stays -1 when
            // nothing in the set animates it.
            if (t == own)
                c.rootPosition = binding.valueIndex;
        }
        else if (key.attribute == 2 || key.attribute == 4)
        {
            binding.valueIndex = rotations++;
            const Quaternionf q = t != nullptr ? t->GetLocalRotation() : Quaternionf(0, 0, 0, 1);
            c.defaults->m_QuaternionValues[binding.valueIndex] = quorrel::float4{q.x, q.y, q.z, q.w};
            if (t == own)
                c.rootRotation = binding.valueIndex;
        }
        else if (key.attribute == 3)
        {
            binding.valueIndex = scales++;
            const Vector3f v = t != nullptr ? t->GetLocalScale() : Vector3f(1, 1, 1);
            Detail::WriteVector(c.defaults->m_ScaleValues[binding.valueIndex], v);
            if (t == own)
                c.rootScale = binding.valueIndex;
        }
        if (t != nullptr)
        {
            t->EnsureHierarchy();
            // Several bindings can share a transform, for instance its position and its rotation,
            // but the event must be registered once so that a single removal undoes it.
            if (std::find(c.watched.begin(), c.watched.end(), t) == c.watched.end())
            {
                c.watched.push_back(t);
                Object::AddEvent(t->GetEventListHead(), &Animator::OnTransformEvent, this);
            }
        }
        // A binding without a transform is stored as well, so positions in this list match those
        // in the set's binding array.
        c.transforms.push_back(binding);
    }

    // Float properties through the binding cache, their defaults read from the scene.
    c.floats.resize_initialized(static_cast<size_t>(set->m_FloatBindingCount), BoundProperty());
    AnimationBindingCache* cache = GetAnimationBindingCache();
    for (uint64_t i = 0; i < set->m_FloatBindingCount; ++i)
    {
        const GenericBinding& generic = set->m_FloatBindings[i];
        Transform* target = findByHash(generic.path);
        if (cache != nullptr && target != nullptr && cache->BindGenericBinding(generic, *target, c.floats[i]) != nullptr)
        {
            if (i < c.defaults->m_FloatCount)
                c.defaults->m_FloatValues[i] = AnimationBindingCache::ReadBoundFloat(c.floats[i]);
        }
        else
        {
            // Clears the entry, so that nothing from a failed bind remains in it.
            c.floats[i] = BoundProperty();
        }
    }
    c.valueBinding.valueConstant = values;
    c.valueBinding.floatBindings = set->m_FloatBindings;
    c.valueBinding.floatBindingCount = static_cast<uint32_t>(set->m_FloatBindingCount);
    c.valueBinding.animatorTypeID = ClassType::Animator.persistentTypeID;

    // Root motion is turned on by any one of three sources: the animator's setting, bit 0 of the
    // clip set's flags, or an avatar with a root motion bone index of 0 or more.
    const bool rootMotion = m_ApplyRootMotion || (set->m_ClipSet->flags & 1) != 0 ||
                            (m_AvatarBindings.constant != nullptr && m_AvatarBindings.constant->m_RootMotionBoneIndex >= 0);
    const quorrel::AvatarConstant* avatar = m_AvatarBindings.constant;
    const bool humanoid = avatar != nullptr && avatar->IsHuman() && !avatar->m_AvatarSkeleton.IsNull() && avatar->m_AvatarSkeleton->m_NodeCount > 0;
    // Stays true when no controller playable has more than one layer, which includes having no
    // playables. Layer counts of 1 and 3 make it false.
    m_Humanoid.single = true;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_Humanoid.single = m_Humanoid.single && playable->GetLayerCount() <= 1;
    m_AvatarBindings.output = CreateEvaluationOutput(values, rootMotion, humanoid, m_Humanoid.single, m_BindingAllocator);
    if (m_AvatarBindings.output == nullptr)
        return false;
    m_AvatarBindings.inputMask = quorrel::CreateValueArrayMask(values, m_BindingAllocator);
    if (m_AvatarBindings.inputMask == nullptr)
        return false;
    // The output starts from the scene's values, so a value that no clip writes holds its default
    // rather than uninitialised data.
    quorrel::CopyValueArray(*c.defaults, *m_AvatarBindings.output->values);
    // Failure in here does not fail the binding: the workspace stays inactive and the avatar is
    // animated as a generic one.
    if (humanoid)
        BuildHumanoidWorkspace(transforms, paths);
    // Must be set before the next call, because FillEvaluationConstant leaves the constant empty
    // while the bindings are not valid.
    c.valid = true;
    FillEvaluationConstant();
    return true;
}

// Allocates the humanoid records as all or nothing, then binds skeleton nodes to transforms.
// h.active is set last, so a failed build is not taken for a usable one.
void Animator::BuildHumanoidWorkspace(const dynamic_array<Transform*>& transforms, const std::vector<std::string>& paths)
{
    using Detail = AnimatorBindingsDetail;
    HumanoidWorkspace& h = m_Humanoid;
    const quorrel::AvatarConstant& avatar = *m_AvatarBindings.constant;
    h.params = quorrel::CreateAvatarEvalParams(m_BindingAllocator);
    h.state = quorrel::CreateAvatarFrameState(avatar, m_BindingAllocator);
    h.scratch = quorrel::CreateAvatarEvalScratch(avatar, m_BindingAllocator);
    h.skeletonPose = quorrel::CreateSkeletonPose(*avatar.m_AvatarSkeleton, m_BindingAllocator);
    // Raw memory plus placement new means that the release has to call the destructor itself
    // before it deallocates.
    if (void* memory = m_BindingAllocator.Allocate(sizeof(quorrel::HumanPose), 16))
        h.placement = new (memory) quorrel::HumanPose();
    if (h.params == nullptr || h.state == nullptr || h.scratch == nullptr || h.skeletonPose == nullptr || h.placement == nullptr)
    {
        ErrorStringObject("Animator: not enough memory for the humanoid records; the avatar is animated as a generic one", GetInstanceID());
        ReleaseHumanoidWorkspace();
        return;
    }
    if (!avatar.m_AvatarSkeletonPose.IsNull())
        quorrel::CopySkeletonPose(*avatar.m_AvatarSkeletonPose, *h.skeletonPose);
    if (!m_HasTransformHierarchy)
    {
        // No bone transforms to write: skinned meshes skin from the global pose instead.
        h.localMatrices = quorrel::CreateSkeletonMatrixPose(*avatar.m_AvatarSkeleton, m_BindingAllocator);
        h.globalMatrices = quorrel::CreateSkeletonMatrixPose(*avatar.m_AvatarSkeleton, m_BindingAllocator);
        if (h.localMatrices == nullptr || h.globalMatrices == nullptr)
        {
            ErrorStringObject("Animator: not enough memory for the humanoid records; the avatar is animated as a generic one", GetInstanceID());
            ReleaseHumanoidWorkspace();
            return;
        }
    }
    // Each avatar skeleton node binds to the transform at its path below the avatar root.
    const quorrel::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    // A node with no transform at its path keeps a null slot, so the array can still be indexed by
    // skeleton node.
    h.nodes.resize_initialized(skeleton.m_NodeCount, nullptr);
    ControllerBindings& c = m_ControllerBindings;
    for (UInt32 n = 0; n < skeleton.m_NodeCount; ++n)
        for (size_t i = 0; i < transforms.size(); ++i)
            if (Detail::PathHash(paths[i]) == skeleton.m_ID[n])
            {
                Transform* t = transforms[i];
                h.nodes[n] = t;
                // The same watch list serves the controller bindings, so a transform already
                // registered there must not be registered again.
                if (std::find(c.watched.begin(), c.watched.end(), t) == c.watched.end())
                {
                    c.watched.push_back(t);
                    Object::AddEvent(t->GetEventListHead(), &Animator::OnTransformEvent, this);
                }
                break;
            }
    h.active = true;
}

// Runs for complete and for half-built workspaces; after a failed allocation some of these
// pointers are still null. The final assignment clears them all, so a second call finds nothing
// left to free.
void Animator::ReleaseHumanoidWorkspace()
{
    HumanoidWorkspace& h = m_Humanoid;
    quorrel::DestroyAvatarEvalParams(h.params, m_BindingAllocator);
    quorrel::DestroyAvatarFrameState(h.state, m_BindingAllocator);
    quorrel::DestroyAvatarEvalScratch(h.scratch, m_BindingAllocator);
    quorrel::DestroySkeletonPose(h.skeletonPose, m_BindingAllocator);
    // The skinning pose may point at these matrices without owning them, so it is dropped before
    // they are freed.
    if (m_SkinningPose == h.globalMatrices)
        m_SkinningPose = nullptr;
    quorrel::DestroySkeletonMatrixPose(h.localMatrices, m_BindingAllocator);
    quorrel::DestroySkeletonMatrixPose(h.globalMatrices, m_BindingAllocator);
    if (h.placement != nullptr)
    {
        h.placement->~HumanPose();
        m_BindingAllocator.Deallocate(h.placement);
    }
    h = HumanoidWorkspace();
}

// Gathers borrowed pointers to the set, the defaults and the avatar for the playables. They stop
// being usable when the bindings are released, so this has to run again after a rebuild.
void Animator::FillEvaluationConstant()
{
    const ControllerBindings& c = m_ControllerBindings;
    AnimationEvaluationConstant& e = m_EvaluationConstant;
    // Cleared before the validity test, so invalid bindings leave an empty constant and not
    // pointers from an earlier build.
    e = AnimationEvaluationConstant();
    if (!c.valid)
        return;
    e.valueSet = c.set->m_ClipSet->valueConstant;
    e.defaultValues = c.defaults;
    e.binding = &c.valueBinding;
    e.avatar = m_AvatarBindings.constant;
    e.clipSet = c.set->m_ClipSet;
    e.gravityValueIndex = c.set->m_ClipSet->gravityWeightIndex;
    e.rootPositionIndex = c.rootPosition;
    e.rootRotationIndex = c.rootRotation;
    e.rootScaleIndex = c.rootScale;
    e.hasRootBindings = c.rootPosition >= 0 || c.rootRotation >= 0 || c.rootScale >= 0;
    e.rootMotion = m_AvatarBindings.output != nullptr && m_AvatarBindings.output->motion != nullptr;
    e.humanoid = m_Humanoid.active;
    e.singleHumanPose = m_Humanoid.single;
}

// Gives the playables under the bound outputs fresh memory that fits the current value layout,
// then lets the source of each output prepare itself. With invalid bindings no playable is
// touched.
void Animator::HandEvaluationConstantsToPlayables()
{
    FillEvaluationConstant();
    m_HasBehaviourInstances = false;
    if (!m_ControllerBindings.valid)
        return;
    struct Walker
    {
        static void Rebind(Playable& node, const AnimationEvaluationConstant& constant, int depth)
        {
            if (depth > 1024)
                return;
            if (node.m_Kind == kPlayableKindAnimation)
            {
                AnimationPlayable& playable = static_cast<AnimationPlayable&>(node);
                // Old bindings go before new ones are allocated, which also covers a node that is
                // reached again through another output or input.
                playable.DeallocateBindings();
                playable.AllocateBindings(constant);
                playable.SetSubtreeDirty(false);
            }
            // The walk continues through nodes of other kinds too, since animation playables can
            // sit below them.
            for (int i = 0; i < node.GetInputCount(); ++i)
                if (node.GetInput(i).HoldsPlayable())
                    Rebind(*node.GetInput(i).playable, constant, depth + 1);
        }
    };
    for (const BoundOutput& bound : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(bound))
        {
            // The own playable gets its clip set before the walk below asks it to allocate its
            // bindings.
            if (AnimatorControllerPlayable* own = GetControllerPlayable(); own == source)
                own->SetClipSet(m_ControllerBindings.set->m_ClipSet);
            Walker::Rebind(*source, m_EvaluationConstant, 0);
            // Runs after the whole subtree has been rebound, so the inputs already have their new
            // bindings.
            source->PrepareBindings(m_EvaluationConstant, m_AvatarBindings.output);
        }
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_HasBehaviourInstances = m_HasBehaviourInstances || playable->HasBehaviours();
}

void Animator::CollectBoundRenderers()
{
    m_BoundRenderers.clear();
    for (const BoundProperty& bound : m_ControllerBindings.floats)
    {
        (void)bound; // renderer property bindings join once the renderers' animated sheets exist
    }
}

// An inactive object or a running update leaves the existing bindings untouched, because the test
// comes before the release.
void Animator::BuildBindings()
{
    GameObject* gameObject = GetGameObject();
    if (HasFlag(kFlagInUpdate) || gameObject == nullptr || !gameObject->IsActive())
        return;
    ReleaseBindings();
    if (!BuildAvatarBindings())
        return;
    // The graph and the own playable come before the controller bindings, which compare the bound
    // outputs with m_Output and collect clips from their sources.
    EnsureGraph();
    EnsureControllerPlayable();
    if (!BuildControllerBindings())
        return;
    HandEvaluationConstantsToPlayables();
    CollectBoundRenderers();
}

void Animator::RefreshBindings(bool resetValues)
{
    if (resetValues)
    {
        // The defaults are written while the old bindings still hold them. The rebuild reads its
        // new defaults from the scene, so without this step the current animated pose would be
        // recorded as the default.
        WriteDefaultValues();
        DestroyControllerPlayable();
    }
    if (HasFlag(kFlagInUpdate))
        return;
    BuildBindings();
    UpdateVisibility();
}

// Brings the bindings up to date on demand: first a queued rebuild, then a build if either half is
// missing. The result tells whether the animator can be evaluated now.
bool Animator::EnsureBound()
{
    if (m_RebuildQueued && !HasFlag(kFlagInUpdate))
    {
        // The request is cleared before the work, so a rebuild queued during the refresh is not
        // lost.
        m_RebuildQueued = false;
        RefreshBindings(true);
    }
    // This is what picks up the releases made by AddBoundOutput and RemoveBoundOutput.
    if (!m_AvatarBindings.bound || !m_ControllerBindings.valid)
        BuildBindings();
    if (GetRuntimeAnimatorController() != nullptr)
        if (AnimatorControllerPlayable* playable = GetControllerPlayable())
            playable->m_Speed = m_Speed;
    return IsBound();
}

// Null stands for an index out of range and also for a binding whose transform was not found or
// has since been destroyed.
Transform* Animator::GetBoundTransform(size_t binding) const
{
    return binding < m_ControllerBindings.transforms.size() ? m_ControllerBindings.transforms[binding].transform : nullptr;
}

// Drops the pointers to a destroyed transform but keeps its entries, so the value indexes of the
// other bindings still hold. No rebuild happens here; code that walks the bindings has to skip
// null transforms.
void Animator::OnTransformEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    Animator& animator = *static_cast<Animator*>(userData);
    ControllerBindings& c = animator.m_ControllerBindings;
    for (TransformBinding& binding : c.transforms)
        if (binding.transform == sender)
            binding.transform = nullptr;
    for (Transform*& node : animator.m_Humanoid.nodes)
        if (node == sender)
            node = nullptr;
    // The transform must leave the watch list, or ReleaseControllerBindings would later try to
    // unregister from a destroyed object.
    c.watched.erase(std::remove(c.watched.begin(), c.watched.end(), static_cast<Transform*>(sender)), c.watched.end());
    if (animator.m_AvatarBindings.root == sender)
        animator.m_AvatarBindings.root = nullptr;
}

// ---- default values ----

void Animator::WriteDefaultValues()
{
    if (!IsBound())
        return;
    const ControllerBindings& c = m_ControllerBindings;
    for (size_t i = 0; i < c.floats.size(); ++i)
        if (c.floats[i].targetWord != 0 && i < c.defaults->m_FloatCount)
            AnimationBindingCache::WriteBoundFloat(c.floats[i], c.defaults->m_FloatValues[i]);
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    const uint64_t extra = m_UpdateMode == kUpdateAnimatePhysics ? static_cast<uint64_t>(Transform::GetHasChangedSystem()) : 0;
    for (const TransformBinding& binding : c.transforms)
    {
        Transform* t = binding.transform;
        // With root motion applied, the animator's own transform is left where the motion has
        // carried it; writing its default would move the object back to where it stood when it was
        // bound.
        if (t == nullptr || (t == own && m_ApplyRootMotion))
            continue;
        if (binding.attribute == 1)
        {
            const quorrel::float3& v = c.defaults->m_PositionValues[binding.valueIndex];
            t->SetLocalPositionInternal(Vector3f(v.x, v.y, v.z), extra);
        }
        else if (binding.attribute == 2 || binding.attribute == 4)
        {
            const quorrel::float4& q = c.defaults->m_QuaternionValues[binding.valueIndex];
            t->SetLocalRotationInternal(Quaternionf(q.x, q.y, q.z, q.w), extra);
        }
        else if (binding.attribute == 3)
        {
            const quorrel::float3& v = c.defaults->m_ScaleValues[binding.valueIndex];
            t->SetLocalScaleInternal(Vector3f(v.x, v.y, v.z), extra);
        }
        // Queued after the write, whichever attribute was set, so the change made through the
        // internal setter gets passed on.
        t->QueueChanges();
    }
}

// ---- the graph ----

PlayableGraph* Animator::GetGraph() const
{
    return m_Graph.Get();
}

AnimationPlayableOutput* Animator::GetOutput() const
{
    // m_Output is a plain pointer created along with the graph, so it is handed out only while the
    // graph's handle still resolves.
    return GetGraph() != nullptr ? m_Output : nullptr;
}

AnimatorControllerPlayable* Animator::GetControllerPlayable() const
{
    return static_cast<AnimatorControllerPlayable*>(m_ControllerPlayable.Get());
}

// Creates a graph with an output that targets this animator if the handle no longer resolves to
// one. A controller playable that already exists is connected to the new output at once.
void Animator::EnsureGraph()
{
    if (GetGraph() == nullptr)
    {
        PlayableGraph* graph = CreateGraph();
        m_Graph = graph->GetHandle();
        m_Output = ONDREL_NEW(AnimationPlayableOutput, kMemDirector)(ComputeCRC32(kOutputName, std::char_traits<char>::length(kOutputName)), graph);
        m_Output->SetTarget(this);
        if (AnimatorControllerPlayable* playable = GetControllerPlayable())
            m_Output->SetSourcePlayable(playable);
        graph->SetUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? kGraphUpdateRealTime : kGraphUpdateGameTime);
        ApplyGraphUpdateMode();
    }
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable != GetControllerPlayable() && !playable->IsValid() && playable->GetController() != nullptr)
            playable->Rebuild();
}

// Creates the own playable once per controller assignment; a live one is kept, so its state
// survives a rebuild of the bindings.
void Animator::EnsureControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = GetGraph();
    if (controller != nullptr && graph != nullptr && GetControllerPlayable() == nullptr)
    {
        AnimatorControllerPlayable* playable = NewPooledPlayable<AnimatorControllerPlayable>();
        graph->AddPlayable(playable);
        playable->SetController(controller);
        m_ControllerPlayable = playable->GetHandle();
        controller->GetDependents().AddUser(m_ControllerLink);
        if (m_Output != nullptr)
            m_Output->SetSourcePlayable(playable);
    }
    // Runs even when nothing was created, since ReleaseBindings may have stopped the graph while
    // the animator was inactive.
    if (IsActiveAndEnabled() && graph != nullptr)
        graph->Play();
}

void Animator::DestroyControllerPlayable()
{
    AnimatorControllerPlayable* playable = GetControllerPlayable();
    if (playable == nullptr)
        return;
    // The output is disconnected first, so it does not keep a source that is about to be
    // destroyed. An output that has meanwhile been given another source is left alone.
    if (m_Output != nullptr && GetGraph() != nullptr && m_Output->GetSourcePlayable() == playable)
        m_Output->SetSourcePlayable(nullptr);
    if (PlayableGraph* graph = playable->m_Graph)
        graph->DestroySubgraph(playable->GetHandle());
    m_ControllerPlayable = HPlayable();
    m_ControllerLink.Clear();
}

// ---- bound outputs ----

void Animator::AddBoundOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    for (const BoundOutput& bound : m_BoundOutputs)
        if (bound.output == output)
            return;
    BoundOutput bound;
    bound.output = output;
    bound.source = output->GetSourceHandle();
    bound.port = output->GetSourceOutputPort();
    m_BoundOutputs.push_back(bound);
    // During an update the bindings are in use, so they are kept.
    if (!HasFlag(kFlagInUpdate))
        ReleaseControllerBindings();
    SetBoundSourcesPlayState();
    RefreshControllerPlayables();
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput* output)
{
    for (size_t i = 0; i < m_BoundOutputs.size(); ++i)
    {
        if (m_BoundOutputs[i].output != output)
            continue;
        // The validity test keeps two empty handles from being taken for the same playable.
        if (m_BoundOutputs[i].source == m_ControllerPlayable && m_ControllerPlayable.IsValid())
        {
            // The playable stays in its graph; the animator only forgets it.
            m_RecorderMode = 0;
            m_ControllerPlayable = HPlayable();
            m_ControllerLink.Clear();
        }
        m_BoundOutputs.erase(m_BoundOutputs.begin() + i);
        break;
    }
    if (!HasFlag(kFlagInUpdate))
        ReleaseControllerBindings();
    RefreshControllerPlayables();
}

// Rebuilds the list from the current sources. BuildControllerBindings reads the layer counts from
// it, so it has to follow any change to the outputs.
void Animator::RefreshControllerPlayables()
{
    m_ControllerPlayables.clear();
    for (const BoundOutput& bound : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(bound))
            source->CollectControllerPlayables(m_ControllerPlayables);
    // The maximum is only raised here; removing a playable with many layers does not lower it.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_MaxLayerCount = std::max(m_MaxLayerCount, playable->GetLayerCount());
}

// Reacts to a new source on an output. An inactive object or a null source refreshes just the
// playable list, without copying sources or rebinding.
void Animator::SourceChanged(Playable* source, int port)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || source == nullptr)
    {
        RefreshControllerPlayables();
        return;
    }
    // Bound entries follow the output's new source.
    for (BoundOutput& bound : m_BoundOutputs)
        if (bound.output != nullptr)
        {
            bound.source = bound.output->GetSourceHandle();
            bound.port = bound.output->GetSourceOutputPort();
        }
    // A temporary entry lets EffectiveSource resolve the new source by the same rules as a bound
    // one, including a pass-through node.
    BoundOutput probe;
    probe.source = source->GetHandle();
    probe.port = port;
    AnimationPlayable* effective = EffectiveSource(probe);
    if (effective != nullptr && effective->NeedsRebind() && IsBound() && !HasFlag(kFlagInUpdate))
    {
        // Same order as in RefreshBindings: defaults go back to the scene, the old bindings are
        // released, and the build then reads those defaults again.
        WriteDefaultValues();
        ReleaseControllerBindings();
        if (BuildControllerBindings())
            HandEvaluationConstantsToPlayables();
    }
    else if (IsBound())
    {
        // The layout still fits, so refreshing the shared constant is enough and the playables
        // keep their bindings.
        FillEvaluationConstant();
    }
    RefreshControllerPlayables();
}
