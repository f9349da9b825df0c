// Re-parenting, sibling order, unlinking for destruction and the tree queries of Transform.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kSendToScripts);

namespace
{
using HierarchyKinds = TransformHierarchyChangeDispatch;

// Number of FindRelative calls now on the stack, compared with kMaxFindRecursion to stop runaway
// nesting.
int g_FindRecursion = 0;
// One search: FindRelative and FindByPath calls active, steps taken, whether it gave up.
int g_FindSearchDepth = 0;
uint32_t g_FindSteps = 0;
bool g_FindGaveUp = false;

bool IsBeingDestroyed(const GameObject* go)
{
    // A transform without a GameObject counts as not being destroyed, so a null father or object
    // never blocks a move.
    return go != nullptr && go->IsDestroying();
}
bool IsChangingActivation(const GameObject* go)
{
    return go != nullptr && go->IsActivating();
}
int32_t InstanceIDOf(const Object* o)
{
    // 0 stands for no object; Alive answers null for it.
    return o != nullptr ? o->GetInstanceID() : 0;
}
// The object behind the id while it still exists (never loads).
template <class T>
T* Alive(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (instanceID == 0 || map == nullptr)
        return nullptr;
    // The cast is unchecked, so the id must have been taken from an object of type T.
    return static_cast<T*>(map->Find(instanceID));
}

void SendToGameObject(int32_t gameObjectID, const MessageIdentifier& message)
{
    // Callers pass an id instead of a pointer because earlier handlers may already have destroyed
    // the receiver; then nothing is sent.
    if (GameObject* go = Alive<GameObject>(gameObjectID))
    {
        MessageData data;
        go->SendMessageAny(message, data);
    }
}

void EraseChild(Transform& father, const Transform& child)
{
    // Changes the children list only: m_Father, the slots and the subtree sizes are left to the
    // caller. A child that is not listed is ignored.
    dynamic_array<Transform*>& siblings = father.GetChildrenInternal();
    Transform** found = std::find(siblings.begin(), siblings.end(), &child);
    if (found != siblings.end())
        siblings.erase(found);
}

Matrix3x3f Transposed(const Matrix3x3f& m)
{
    // For a pure rotation matrix the transpose is also the inverse, which is how the callers use
    // it.
    Matrix3x3f t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.Get(r, c) = m.Get(c, r);
    return t;
}
// (R·S)⁻¹ of every level from the root down to `index`, multiplied so that the result maps the
// world into the space below `index`. Near-zero scales collapse their axis.
Matrix3x3f InverseChainRotationScale(const TransformHierarchy& h, int32_t index)
{
    // An index of -1, the parent of a root, skips the loop and gives the identity.
    Matrix3x3f result;
    result.SetIdentity();
    for (int32_t a = index; a != -1; a = h.parentIndex[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        Matrix3x3f rotation;
        QuaternionToMatrix(trs.rotation, rotation);
        // The inverse of R·S is S⁻¹·Rᵀ, so the transposed rotation has its rows, not its columns,
        // scaled. With scale (2, 1, 1) row 0 is halved; with 1e-10 on an axis that row becomes 0
        // instead of a huge number.
        Matrix3x3f inverse = Transposed(rotation);
        for (int r = 0; r < 3; ++r)
        {
            const float s = trs.scale[r];
            const float reciprocal = std::fabs(s) < 1e-9f ? 0.0f : 1.0f / s;
            for (int c = 0; c < 3; ++c)
                inverse.Get(r, c) *= reciprocal;
        }
        // Walking upwards: the ancestor's inverse applies first.
        result = result * inverse;
    }
    return result;
}

// Takes a length because a path segment is not terminated: for "arm/hand" the first call compares
// "arm" with length 3. Comparing lengths first keeps "arm" from matching "armour".
bool NameEquals(const Transform& t, const char* text, size_t length)
{
    const GameObject* go = t.GetGameObject();
    if (go == nullptr)
        return false;
    const char* name = go->GetName();
    return std::strlen(name) == length && std::memcmp(name, text, length) == 0;
}

// False when sending the message anywhere can deliver nothing and warn about nothing: then no
// handler can run during a broadcast of it, and nothing it could change needs checking again.
bool MayReachHandlers(const MessageIdentifier& message)
{
    return GetMessageHandler().AnyClassHandles(message.messageID) ||
        (GetDisallowedOperations() & kDisallowSendMessage) != 0;
}

struct FindRecursionScope
{
    // Tied to the scope so that each of the many early returns of a search lowers the count again.
    FindRecursionScope() { ++g_FindRecursion; }
    ~FindRecursionScope() { --g_FindRecursion; }
};

// Spans one outermost FindRelative or FindByPath call; the step budget starts again with each.
struct FindSearchScope
{
    explicit FindSearchScope(const char* path) : m_Path(path)
    {
        // Only the outermost call resets the budget. When FindRelative passes a path starting with
        // '/' on to FindByPath, or the other way round, the inner call raises the depth to 2 or
        // more and goes on spending the same steps.
        if (g_FindSearchDepth++ == 0)
        {
            g_FindSteps = 0;
            g_FindGaveUp = false;
        }
    }
    ~FindSearchScope()
    {
        // Reported once, when the outermost call ends, however many nested calls ran out of steps.
        if (--g_FindSearchDepth == 0 && g_FindGaveUp)
            ErrorString(Format("Gave up searching for the path '%s' after %u steps: it revisits the same transforms too often",
                m_Path != nullptr ? m_Path : "", Transform::kMaxFindSteps));
    }
    // Borrowed from the caller, so the text must outlive the scope.
    const char* m_Path;
};

// False once the current search has used up its steps.
bool TakeFindStep()
{
    if (g_FindSteps >= Transform::kMaxFindSteps)
    {
        g_FindGaveUp = true;
        return false;
    }
    ++g_FindSteps;
    return true;
}
} // namespace

// ---- re-parenting ------------------------------------------------------------------------------

bool Transform::SetParent(Transform* newParent, int flags)
{
    // The work runs in a fixed order: refuse, let handlers run, check again, secure storage, then
    // relink and notify. Everything that can refuse the move comes before the children list is
    // changed; from there on the method returns true, even if a later handler destroys this
    // transform.
    if (newParent == m_Father)
        return true;
    GameObject* go = GetGameObject();
    GameObject* newGO = newParent != nullptr ? newParent->GetGameObject() : nullptr;
    if (IsBeingDestroyed(go) || IsBeingDestroyed(newGO))
        return false;
    if (IsChangingActivation(m_Father != nullptr ? m_Father->GetGameObject() : nullptr) || IsChangingActivation(newGO))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // IsChildOf also accepts the transform itself, so this refuses a move under itself as well as
    // under one of its descendants. Either would close a loop of fathers.
    if (newParent != nullptr && newParent->IsChildOf(this))
        return false;

    Transform* const oldFather = m_Father;
    // Pointers can't be tested once handlers have run, so the ids are taken now and looked up
    // later.
    const int32_t selfID = GetInstanceID();
    const int32_t newParentID = InstanceIDOf(newParent);
    const int32_t oldFatherID = InstanceIDOf(oldFather);
    // Taken before any handler runs: a handler may destroy this transform.
    UI::RectTransform* rect = GetType() == &ClassType::RectTransform ? static_cast<UI::RectTransform*>(this) : nullptr;
    // Without a handler for the message anywhere, the broadcast can run nothing that would need
    // checking again below.
    const bool handlersMayRun = MayReachHandlers(kBeforeTransformParentChanged);
    if (handlersMayRun)
    {
        MessageData data;
        BroadcastMessageAny(kBeforeTransformParentChanged, data);
        // The id must still lead to this very object before any member is touched again.
        if (Alive<Transform>(selfID) != this)
            return false;
    }
    // A rect transform keeps its rectangle size and world position through a world-pose move.
    // Recorded before the checks below: the recording may send layout messages.
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    // Must happen under the old father, as the world position and rectangle size are read from
    // there.
    if (rect != nullptr)
        rect->RecordForReparent(rectWorldPosition, rectSize);
    if (handlersMayRun || rect != nullptr)
    {
        // The handlers may have moved or destroyed either transform; only a move that is still
        // what the caller asked for goes ahead.
        if (Alive<Transform>(selfID) != this || (newParentID != 0 && Alive<Transform>(newParentID) != newParent) ||
            (oldFatherID != 0 && Alive<Transform>(oldFatherID) != oldFather) || m_Father != oldFather)
            return false;
        go = GetGameObject();
        newGO = newParent != nullptr ? newParent->GetGameObject() : nullptr;
        if (IsBeingDestroyed(go) || IsBeingDestroyed(newGO) || IsChangingActivation(newGO) ||
            IsChangingActivation(oldFather != nullptr ? oldFather->GetGameObject() : nullptr) ||
            (newParent != nullptr && newParent->IsChildOf(this)))
            return false;
    }

    // Both sides need slots before anything is relinked, because the steps below work on indices,
    // not only on pointers.
    EnsureHierarchy();
    if (newParent != nullptr)
        newParent->EnsureHierarchy();
    TransformHierarchy* oldH = m_TransformData.hierarchy;
    if (oldH == nullptr || (newParent != nullptr && newParent->m_TransformData.hierarchy == nullptr))
    {
        ErrorStringObject("Transform hierarchy storage could not be allocated.", GetInstanceID());
        return false;
    }
    // Counts this transform and all its descendants, which is the number of slots that move.
    const uint32_t n = oldH->subtreeSize[m_TransformData.index];

    // A detached subtree gets its own block; made first so that a failure changes nothing.
    TransformHierarchy* detachedH = nullptr;
    if (newParent == nullptr)
    {
        // Room for exactly n slots; the copy further down fills them from 0.
        detachedH = CreateTransformHierarchy(n, GetMemoryLabel());
        if (detachedH == nullptr)
        {
            ErrorStringObject("Transform hierarchy storage could not be allocated.", GetInstanceID());
            return false;
        }
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    const bool keepWorld = (flags & kWorldPositionStays) != 0;
    // The world pose has to be read while the old father still applies. After the relinking the
    // same calls would go through the new father's chain.
    if (keepWorld)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
    }

    if (oldFather != nullptr)
        EraseChild(*oldFather, *this);

    int32_t insertionSlot = -1;
    if (newParent != nullptr)
    {
        // Slots are needed only when the subtree comes from another block; a move inside one block
        // reuses its own.
        if (oldFather == nullptr || oldFather->m_TransformData.hierarchy != newParent->m_TransformData.hierarchy)
        {
            const TransformHierarchy& target = *newParent->m_TransformData.hierarchy;
            // Slot 0 is the root, so its subtree size is the number of slots in use. Moving 3
            // transforms into a tree of 6 with capacity 8 needs 9, so the block grows to 18. The
            // sum is made in 64 bits so that it can't wrap before the comparison.
            const uint64_t needed = uint64_t(n) + target.subtreeSize[0];
            if (needed > target.capacity)
                GrowTransformHierarchy(*newParent, static_cast<uint32_t>(needed * 2));
        }
        // Taken before this transform joins the children list, so it names the last slot already
        // under the new father. Splicing after it makes the moved subtree the last child and keeps
        // the depth-first order.
        insertionSlot = static_cast<int32_t>(LastDescendantIndex(*newParent));
        newParent->m_Children.push_back(this);
    }
    // Has to be set before RebindTransforms, which derives each parentIndex from the father.
    m_Father = newParent;

    const int32_t selfSlot = static_cast<int32_t>(m_TransformData.index);
    uint32_t kinds = HierarchyKinds::kHierarchyRelocated | HierarchyKinds::kHierarchyParentChanged;
    // Read after any growth above, so that it is the block the new father uses now.
    TransformHierarchy* newH = newParent != nullptr ? newParent->m_TransformData.hierarchy : detachedH;
    // The new father can't be null here, since two null fathers return at the top. It is also in
    // another block, because a father inside this tree was refused as a descendant.
    if (oldFather == nullptr)
    {
        // A root joins another tree: its whole block moves over.
        int32_t first = -1, last = -1;
        // The interests travel along unreduced, as resetInterests is false; the same holds for the
        // two other copies below.
        CopySubtreeIntoFreeSlots(*oldH, 0, *newH, first, last, 0, 0, 0, false);
        SpliceAfter(*newH, insertionSlot, first, last);
        AddToAncestorSubtreeSizes(*newH, static_cast<int32_t>(newParent->m_TransformData.index), static_cast<int32_t>(n));
        RebindTransforms(*newH, static_cast<uint32_t>(first));
        // Only now may the old block go: its data is copied and the transforms point at their new
        // slots. oldH must not be used after this.
        DestroyTransformHierarchy(oldH);
    }
    else
    {
        // The subtree's old range is found before any slot moves.
        const int32_t lastSlot = static_cast<int32_t>(LastDescendantIndex(*this));
        const int32_t oldFatherSlot = static_cast<int32_t>(oldFather->m_TransformData.index);
        if (newH == oldH)
        {
            // Example: root 0 has children 1 and 3, and 1 has child 2. Moving 1 under 3 unlinks
            // 1..2, leaving 0→3, then splices after 3, giving 0→3→1→2. The size of slot 0 goes 4,
            // 2, 4 and that of slot 3 goes 1, 3.
            UnlinkRange(*oldH, selfSlot, lastSlot);
            AddToAncestorSubtreeSizes(*oldH, oldFatherSlot, -static_cast<int32_t>(n));
            SpliceAfter(*oldH, insertionSlot, selfSlot, lastSlot);
            AddToAncestorSubtreeSizes(*oldH, static_cast<int32_t>(newParent->m_TransformData.index), static_cast<int32_t>(n));
            // No slot moved: only the subtree root's parent index changes.
            oldH->parentIndex[selfSlot] = static_cast<int32_t>(newParent->m_TransformData.index);
            kinds = HierarchyKinds::kHierarchyParentChanged;
        }
        else if (newParent != nullptr)
        {
            int32_t first = -1, last = -1;
            // Copied first, while the old range is still linked and intact; only then is it
            // unlinked and handed to the free list for reuse.
            CopySubtreeIntoFreeSlots(*oldH, static_cast<uint32_t>(selfSlot), *newH, first, last, 0, 0, 0, false);
            UnlinkRange(*oldH, selfSlot, lastSlot);
            PushFreeRange(*oldH, selfSlot, lastSlot);
            AddToAncestorSubtreeSizes(*oldH, oldFatherSlot, -static_cast<int32_t>(n));
            SpliceAfter(*newH, insertionSlot, first, last);
            AddToAncestorSubtreeSizes(*newH, static_cast<int32_t>(newParent->m_TransformData.index), static_cast<int32_t>(n));
            RebindTransforms(*newH, static_cast<uint32_t>(first));
        }
        else
        {
            // The new block is empty, so the subtree root lands in slot 0 and there is no order to
            // splice into and no ancestor size to raise.
            CopySubtreeToNewHierarchy(*oldH, static_cast<uint32_t>(selfSlot), *newH, 0, 0, 0, false);
            UnlinkRange(*oldH, selfSlot, lastSlot);
            PushFreeRange(*oldH, selfSlot, lastSlot);
            AddToAncestorSubtreeSizes(*oldH, oldFatherSlot, -static_cast<int32_t>(n));
            RebindTransforms(*newH, 0);
        }
    }

    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // Position, rotation and scale listeners are marked along with the parent listeners even when
    // the local values stay as they are, because a different father gives them a different world
    // result.
    const uint64_t moveSystems = dispatch != nullptr
        ? dispatch->GetSystemsInterestedInChangeTypes(TransformChangeDispatch::kTranslationChange |
              TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange |
              TransformChangeDispatch::kParentChange)
        : 0;
    if (moveSystems != 0)
        MarkChanged(moveSystems);
    QueueChanges();

    if (keepWorld)
    {
        // Fetched afresh, since the slot may now be in another block than at the start.
        TransformHierarchy& h = *m_TransformData.hierarchy;
        // The conversions now run through the new father, turning the saved world pose into local
        // values that reproduce it.
        const bool moved = StoreLocalPosition(WorldToParentPosition(worldPosition));
        const bool turned = StoreLocalRotation(WorldToParentRotation(worldRotation));
        // A turn alone also marks the translation systems, because it moves the descendants in the
        // world.
        if (moved || turned)
            MarkChanged(h.translationSystems | (turned ? h.rotationSystems : 0));
        Matrix3x3f localRotation, worldRotationMatrix;
        // Uses the rotation as stored in the slot, so that the scale is worked out against the
        // value that will really apply.
        QuaternionToMatrix(h.localTRS[m_TransformData.index].rotation, localRotation);
        QuaternionToMatrix(worldRotation, worldRotationMatrix);
        const Matrix3x3f parentInverse = InverseChainRotationScale(h, h.parentIndex[m_TransformData.index]);
        // Takes the father chain and the own rotation off the wanted world matrix; what is left is
        // the local scale. An unrotated object of world scale 2 under a father of scale 4 gets 2 ·
        // 1/4 = 0.5. Only the diagonal is kept: skew from a rotated, unevenly scaled father can't
        // be expressed by three factors and is dropped. A father axis scaled to zero gives 0.
        const Matrix3x3f local =
            (Transposed(localRotation) * parentInverse) * (worldRotationMatrix * worldScale);
        if (StoreLocalScale(Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2))))
            MarkChanged(h.translationSystems | h.rotationSystems | h.scaleSystems);
        if (rect != nullptr)
        {
            // The size and position recorded under the old father are put back here, so a move
            // without kWorldPositionStays leaves them unused.
            rect->RestoreAfterReparent(rectWorldPosition, rectSize, true);
            // Layout message handlers may have destroyed one of the three transforms.
            if (Alive<Transform>(selfID) != this || (newParentID != 0 && Alive<Transform>(newParentID) != newParent) ||
                (oldFatherID != 0 && Alive<Transform>(oldFatherID) != oldFather))
                return true;
        }
        QueueChanges();
    }

    if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
    {
        // Comes after the relinking, so callbacks see the new order and the new fathers. An
        // ancestor shared by both fathers is covered by both of the ancestor reports that follow.
        hierarchyDispatch->NotifySubtree(*m_TransformData.hierarchy, m_TransformData.index, kinds);
        if (oldFather != nullptr)
            hierarchyDispatch->NotifyAncestors(*oldFather->m_TransformData.hierarchy, oldFather->m_TransformData.index,
                HierarchyKinds::kHierarchyChildrenChanged);
        if (newParent != nullptr)
            hierarchyDispatch->NotifyAncestors(*newParent->m_TransformData.hierarchy, newParent->m_TransformData.index,
                HierarchyKinds::kHierarchyChildrenChanged);
    }

    // Taken before the activation pass: managed code it runs may destroy either father.
    const int32_t oldFatherGO = oldFather != nullptr ? oldFather->GetGameObjectInstanceID() : 0;
    const int32_t newParentGO = newParent != nullptr ? newParent->GetGameObjectInstanceID() : 0;
    if (go != nullptr)
        go->TransformParentHasChanged();
    // Checked again because the activation pass just above may have destroyed this transform.
    if (MayReachHandlers(kTransformParentChanged) && Alive<Transform>(selfID) == this)
    {
        MessageData data;
        BroadcastMessageAny(kTransformParentChanged, data);
    }
    // An id of 0, from a missing father, sends nothing.
    SendToGameObject(oldFatherGO, kTransformChildrenChanged);
    SendToGameObject(newParentGO, kTransformChildrenChanged);

    if (Alive<Transform>(selfID) != this)
        return true;
    ISceneRoots& roots = *GetSceneRoots();
    // Scenes list root transforms only, so the list changes when a transform stops being a root or
    // becomes one. A move between two fathers leaves it alone.
    if (oldFather == nullptr)
    {
        if (roots.GetRootScene(*this) != nullptr)
            roots.RemoveRootTransform(*this);
    }
    else if (newParent == nullptr && Alive<Transform>(oldFatherID) == oldFather)
    {
        // A detached transform joins the scene of the tree it came from. If that root belongs to
        // no scene, the active scene is used, then the active or loading one. Persistent
        // transforms are not added to any.
        Transform& oldRoot = oldFather->GetRoot();
        Scene* scene = roots.GetRootScene(oldRoot);
        if (scene == nullptr)
        {
            scene = roots.GetActiveScene();
            if (scene == nullptr)
                scene = roots.GetActiveOrLoadingScene();
        }
        if (scene != nullptr && !IsPersistent())
            roots.AddRootTransform(scene, *this);
    }
    return true;
}

// ---- sibling order -----------------------------------------------------------------------------

int Transform::GetSiblingIndex() const
{
    // A linear search through the father's list. A root gives 0, and so does a transform its
    // father does not list.
    if (m_Father == nullptr)
        return 0;
    const dynamic_array<Transform*>& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i] == this)
            return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const int count = static_cast<int>(siblings.size());
    // Negative and too large both mean the last place: among 3 siblings, -1 and 7 both become 2.
    const int target = (index < 0 || index > count - 1) ? count - 1 : index;
    // Only an index that names this transform's own place changes nothing: one past the end
    // still moves (and notifies), even when the clamped place is where it already is.
    if (target < 0 || (index >= 0 && index < count && siblings[index] == this))
        return;
    // The index counts places in the finished list, since the transform is taken out before it is
    // put back: moving A to 1 in A, B, C gives B, C and then B, A, C.
    EraseChild(*m_Father, *this);
    siblings.insert(siblings.begin() + target, this);

    TransformHierarchy* h = m_TransformData.hierarchy;
    // Without a block shared with the father there are no links to repair, and the children list
    // alone holds the order.
    if (h != nullptr && m_Father->m_TransformData.hierarchy == h)
    {
        const int32_t first = static_cast<int32_t>(m_TransformData.index);
        const int32_t last = static_cast<int32_t>(LastDescendantIndex(*this));
        UnlinkRange(*h, first, last);
        // A subtree follows everything below its previous sibling, or the father itself when it
        // comes first. If father 0 has A at 1 with child 2, and B at 3, moving B to the front
        // splices after 0 and gives 0→3→1→2. No slot moves and the father stays the same, so sizes
        // and parent indices hold.
        const int32_t after = target > 0 ? static_cast<int32_t>(LastDescendantIndex(*siblings[target - 1]))
                                         : static_cast<int32_t>(m_Father->m_TransformData.index);
        SpliceAfter(*h, after, first, last);
    }
    if (!notify)
        return;
    if (h != nullptr && m_Father->m_TransformData.hierarchy == h)
    {
        if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
            hierarchyDispatch->NotifyAncestors(*h, m_Father->m_TransformData.index, HierarchyKinds::kHierarchyChildrenChanged);
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            MarkChanged(dispatch->GetSystemsInterestedInChangeTypes(TransformChangeDispatch::kSiblingOrderChange));
        QueueChanges();
    }
    SendToGameObject(m_Father->GetGameObjectInstanceID(), kTransformChildrenChanged);
}

// ---- destruction -------------------------------------------------------------------------------

void Transform::RemoveFromParentForDestroy()
{
    Transform* father = m_Father;
    // The father is kept until the transform is deleted, but once it no longer lists this
    // transform the subtree's slots are freed and the ancestors' sizes already lowered: a second
    // call (a teardown that unlinks before it destroys) would lower them again and free the slots
    // twice.
    if (father != nullptr)
    {
        const dynamic_array<Transform*>& siblings = father->m_Children;
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            return;
    }
    TransformHierarchy* h = m_TransformData.hierarchy;
    TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch();
    // Sent before anything is unlinked, so that the systems can still read the subtree's slots.
    if (h != nullptr && hierarchyDispatch != nullptr)
        hierarchyDispatch->NotifySubtree(*h, m_TransformData.index, HierarchyKinds::kHierarchyDestroyed);
    // A root has no list to leave and no ancestors to shrink; its block is not released here.
    if (father == nullptr)
        return;
    if (h != nullptr && father->m_TransformData.hierarchy == h)
    {
        // The range is taken before this transform leaves the children list.
        const int32_t first = static_cast<int32_t>(m_TransformData.index);
        const int32_t last = static_cast<int32_t>(LastDescendantIndex(*this));
        // The size is read before the range goes to the free list, after which its slots no longer
        // belong to this subtree.
        const uint32_t n = h->subtreeSize[first];
        EraseChild(*father, *this);
        UnlinkRange(*h, first, last);
        PushFreeRange(*h, first, last);
        AddToAncestorSubtreeSizes(*h, static_cast<int32_t>(father->m_TransformData.index), -static_cast<int32_t>(n));
        if (hierarchyDispatch != nullptr)
            hierarchyDispatch->NotifyAncestors(*h, father->m_TransformData.index, HierarchyKinds::kHierarchyChildrenChanged);
    }
    else
        EraseChild(*father, *this);
    // Sent last, when the list, links and sizes agree again, because handlers may look at the
    // father.
    SendToGameObject(father->GetGameObjectInstanceID(), kTransformChildrenChanged);
}

// ---- queries -----------------------------------------------------------------------------------

bool Transform::IsChildOf(const Transform* ancestor) const
{
    // Counts a transform as a child of itself, which SetParent relies on. A null ancestor gives
    // false.
    if (ancestor == nullptr)
        return false;
    int depth = 0;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == ancestor)
            return true;
        // The limit ends the walk even if the fathers form a loop; the answer is then false, with
        // a report.
        if (++depth > kMaxHierarchyDepth)
        {
            ReportHierarchyTooDeep(*this);
            break;
        }
    }
    return false;
}

int Transform::GetDepth() const
{
    // A root has depth 0 and its direct child 1. A chain beyond the limit is reported and gives
    // kMaxHierarchyDepth.
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
    {
        if (depth == kMaxHierarchyDepth)
        {
            ReportHierarchyTooDeep(*this);
            break;
        }
        ++depth;
    }
    return depth;
}

uint32_t Transform::CountTransformsInTree() const
{
    // Counts through the children lists, not subtreeSize, so it needs no hierarchy block. The
    // transform itself is included.
    uint32_t count = 1;
    for (const Transform* child : m_Children)
        count += child->CountTransformsInTree();
    return count;
}

Scene* Transform::GetScene() const
{
    ISceneRoots& roots = *GetSceneRoots();
    // Asked directly first, which spares a registered root the climb; others take the scene of
    // their topmost father.
    if (Scene* own = roots.GetRootScene(*this))
        return own;
    const Transform* root = this;
    for (int depth = 0; root->m_Father != nullptr; ++depth)
    {
        if (depth == kMaxHierarchyDepth)
        {
            ReportHierarchyTooDeep(*this);
            return nullptr;
        }
        root = root->m_Father;
    }
    return roots.GetRootScene(*root);
}

namespace
{
void BroadcastToSubtree(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    // A father's handlers run before those of its children, depth first.
    if (GameObject* go = transform.GetGameObject())
        go->SendMessageAny(message, data);
    // Re-read the count: handlers may add children while the broadcast runs.
    const dynamic_array<Transform*>& children = transform.GetChildrenInternal();
    for (size_t i = 0; i < children.size(); ++i)
        BroadcastToSubtree(*children[i], message, data);
}
} // namespace

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // Skips the walk over the whole subtree when the message can have no effect anywhere.
    if (MayReachHandlers(message))
        BroadcastToSubtree(*this, message, data);
}

Transform* Transform::FindRelative(const char* path, bool activeOnly)
{
    FindRecursionScope scope;
    FindSearchScope search(path);
    // The recursion limit bounds the stack and the step budget bounds the time. Both end in null,
    // like a path that isn't found.
    if (g_FindRecursion > kMaxFindRecursion || path == nullptr || !TakeFindStep())
        return nullptr;
    // An empty rest names the transform reached so far, so "arm/" finds the same child as "arm".
    if (path[0] == '\0')
        return this;
    if (path[0] == '/')
        return FindByPath(path);
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    const char* rest = slash != nullptr ? slash + 1 : nullptr;
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        // Climbing from a root gives null even when more path follows; a lone ".." gives the
        // father.
        if (rest == nullptr || m_Father == nullptr)
            return m_Father;
        return m_Father->FindRelative(rest, activeOnly);
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        // Each child looked at costs a step, matching or not, so wide trees with repeated names
        // can't run without end.
        if (!TakeFindStep())
            return nullptr;
        Transform* child = m_Children[i];
        if (activeOnly)
        {
            const GameObject* go = child->GetGameObject();
            if (go == nullptr || !go->IsActive())
                continue;
        }
        // The path is compared segment by segment, so a child whose own name contains '/' is never
        // found here.
        if (!NameEquals(*child, path, length))
            continue;
        if (rest == nullptr)
            return child;
        // If the rest fails below this child the loop goes on to the next of the same name: for
        // "a/b" with two children "a", the second is tried when the first has no "b". activeOnly
        // applies to the first level only, hence false.
        if (Transform* found = child->FindRelative(rest, false))
            return found;
    }
    return nullptr;
}

Transform* Transform::FindByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // Built before the leading slash is skipped, so a message shows the path as the caller wrote
    // it.
    FindSearchScope search(path);
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    // Both "" and "/" name nothing and give null, unlike an empty path in FindRelative.
    if (path[0] == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    // Searches taggedNodes to the end first, so a match there wins over one in activeNodes.
    List<GameObject>* order[2] = {&lists->taggedNodes, &lists->activeNodes};
    for (List<GameObject>* list : order)
    {
        for (ListNode<GameObject>* node = list->front(); node != nullptr; node = list->next(*node))
        {
            if (!TakeFindStep())
                return nullptr;
            GameObject* go = node->GetOwner();
            if (go == nullptr)
                continue;
            const char* name = go->GetName();
            const size_t length = std::strlen(name);
            // The whole object name must be a prefix that ends at a '/' or at the end of the path,
            // so a name may itself contain slashes: an object "a/b" matches "a/b/c" and leaves
            // "c". An object "ab" does not match "abc". path[length] is read only after the prefix
            // matched, so it stays inside the string.
            if (std::strncmp(path, name, length) != 0 || (path[length] != '/' && path[length] != '\0'))
                continue;
            Transform* t = go->QueryTransform();
            // A leading slash accepts roots only; without it the search may start at any listed
            // object, however deep.
            if (t == nullptr || (absolute && t->GetParent() != nullptr))
                continue;
            if (path[length] == '\0')
                return t;
            // Steps over the slash as well. If the rest isn't found below this object, the next
            // one with a matching name is tried.
            if (Transform* found = t->FindRelative(path + length + 1, true))
                return found;
        }
    }
    return nullptr;
}

core::string Transform::GetPathTo(const Transform* stop) const
{
    core::string path;
    path.reserve(512);
    // For R with child A and grandchild B, B gives "A/B" up to R, "R/A/B" up to null, and an empty
    // path up to itself. The stop transform's own name is left out.
    if (stop == this)
        return path;
    // Collect from this transform upwards (to below stop when it is an ancestor, else to the
    // root), then write the names downwards.
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = this; t != nullptr && t != stop; t = t->m_Father)
    {
        // When the limit is hit, the path starts at the last transform collected, not at the root.
        if (chain.size() > static_cast<size_t>(kMaxHierarchyDepth))
        {
            ReportHierarchyTooDeep(*this);
            break;
        }
        chain.push_back(t);
    }
    // Counts an unsigned index down: the test comes before the decrement, so the last round runs
    // with i = 0 and the loop ends without using a wrapped value.
    for (size_t i = chain.size(); i-- > 0;)
    {
        const GameObject* go = chain[i]->GetGameObject();
        // A transform without a GameObject adds an empty name but keeps its slash, so the number
        // of levels can still be read from the path.
        path += go != nullptr ? go->GetName() : "";
        if (i > 0)
            path += '/';
    }
    return path;
}
