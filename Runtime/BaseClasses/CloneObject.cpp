/*
 * Clones an object, or a game object with its whole transform subtree, in three stages.
 * CollectAndProduceClones first creates every clone under the creation lock and records source and
 * clone ids in a table, which it then sorts. CloneObjectImpl next copies the data through an
 * in-memory write and read, and turns references to cloned sources into references to their
 * clones. AwakeAfterClone finally wakes the clones; CloneObject calls it itself, whereas
 * InstantiateObject leaves its caller with the filled table that this step takes.
 */
#include "Runtime/BaseClasses/CloneObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentScripting.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Null until one is installed; InstantiateObject then skips the call.
PendingRectTransformUpdateFunction g_PendingRectTransformUpdate = nullptr;

// The source whose clone could not be produced, for the error message.
struct FailedProduction
{
    const Object* source = nullptr;
};
// One per thread, and cleared at the start of each clone operation, so an error message does not
// name the failure of an earlier one.
thread_local FailedProduction t_Failed;

// Gives null for id 0 and when there is no id map, as well as for an id the map does not hold.
Object* FindLive(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    return map != nullptr && instanceID != 0 ? map->Find(instanceID) : nullptr;
}

Object* ProduceAndPair(Object& source, TempRemapTable& pairs)
{
    Object* clone = ProduceClone(source);
    if (clone == nullptr)
    {
        t_Failed.source = &source;
        return nullptr;
    }
    // Pairs are appended in the order of production, so the table is unsorted and FindCloneID must
    // not be used on it until SortPairs has run.
    pairs.push_back(MakeRemapPair(source.GetInstanceID(), clone->GetInstanceID()));
    return clone;
}

// Undoes a failed production: every clone made so far goes (the caller holds the mutex).
void DeleteProducedClones(TempRemapTable& pairs)
{
    // The table is the only record of what was made, so a clone missing from it would survive the
    // failure.
    for (uint64_t pair : pairs)
        DeleteObjectNoLock(FindLive(RemapPairClone(pair)));
    pairs.clear();
}

void SortPairs(TempRemapTable& pairs)
{
    // Orders by source id alone, the key that FindCloneID searches by.
    std::sort(pairs.begin(), pairs.end(),
        [](uint64_t a, uint64_t b) { return RemapPairSource(a) < RemapPairSource(b); });
}

uint64_t HasChangedSystemBit()
{
    // A negative index means that the system is not registered and gives an empty mask; index 5
    // gives 1 << 5 = 32. The shift is done in 64 bits, since an int shift would not reach the
    // upper systems.
    const int system = Transform::GetHasChangedSystem();
    return system < 0 ? 0 : (uint64_t(1) << system);
}

uint32_t RectParentChangeInterest()
{
    const int system = GetRectTransformParentChangeSystem();
    // The same conversion for a 32-bit mask, so the index must be below 32.
    return system < 0 ? 0u : (1u << system);
}

// The transform a clone lives under: a game object's own, a component's game object's.
Transform* TransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(&ClassType::GameObject))
        return static_cast<GameObject*>(object)->QueryTransform();
    // Tested before Component because a transform is also a component: it answers for itself, even
    // when it is on no game object.
    if (object->IsDerivedFrom(&ClassType::Transform))
        return static_cast<Transform*>(object);
    if (object->IsDerivedFrom(&ClassType::Component))
    {
        GameObject* owner = static_cast<Component*>(object)->GetGameObject();
        return owner != nullptr ? owner->QueryTransform() : nullptr;
    }
    return nullptr;
}

// Appends to whatever name the clone has, so cloning "Crate(Clone)" gives "Crate(Clone)(Clone)".
void AppendCloneSuffix(Object& clone)
{
    core::string name(clone.GetName(), kMemTempAlloc);
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// Returns the copied slots of a failed hierarchy copy (the clones do not own them yet).
void ReleaseCopiedSlots(TransformHierarchy* destination, bool ownHierarchy, int32_t first, int32_t last)
{
    // A hierarchy made for this clone is destroyed whole. Below a parent the storage also belongs
    // to other transforms, so only the copied range goes back to the free list.
    if (ownHierarchy)
        DestroyTransformHierarchy(destination);
    else if (first != -1 && last != -1)
        PushFreeRange(*destination, first, last);
}
} // namespace

int32_t FindCloneID(const TempRemapTable& pairs, int32_t sourceID)
{
    // A binary search that needs the pairs sorted by source id. With the sources 10 and 25,
    // looking up 12 stops at 25, which does not match, so the result is 0: not part of this clone.
    const uint64_t* found = std::lower_bound(pairs.begin(), pairs.end(), sourceID,
        [](uint64_t pair, int32_t id) { return RemapPairSource(pair) < id; });
    if (found != pairs.end() && RemapPairSource(*found) == sourceID)
        return RemapPairClone(*found);
    return 0;
}

SInt32 RemapFunctorTempRemapTable::GenerateInstanceID(SInt32 instanceID, TransferMetaFlags)
{
    // A reference inside the cloned set moves to the clone; one that leaves the set, such as to a
    // shared asset, keeps its id, and 0 stays 0.
    const int32_t clone = instanceID != 0 ? FindCloneID(*m_Pairs, instanceID) : 0;
    return clone != 0 ? clone : instanceID;
}

PendingRectTransformUpdateFunction SetPendingRectTransformUpdateFunction(PendingRectTransformUpdateFunction function)
{
    // The previous function is returned so that a caller can put it back.
    PendingRectTransformUpdateFunction previous = g_PendingRectTransformUpdate;
    g_PendingRectTransformUpdate = function;
    return previous;
}

Object* ProduceClone(Object& source)
{
    // Uses the type of the source, so the clone has the same class. The no-lock flag means that
    // the caller must already hold the creation lock.
    Object* clone = Object::Produce(&ClassType::Object, source.GetType(), 0, kMemBaseObject, kCreateObjectNoLock);
    // The script is set up here, before CloneObjectImpl reads the source's data into the clone.
    if (clone != nullptr && clone->IsDerivedFrom(&ClassType::MonoBehaviour))
        GetPersistentScripting().SetupClonedBehaviourScript(*clone, source);
    return clone;
}

bool CloneGameObjectHierarchy(Transform& root, Transform* parent, TempRemapTable& pairs)
{
    // The subtree size is read from the hierarchy storage, so that storage has to exist first.
    root.EnsureHierarchy();
    if (parent != nullptr && root.GetTransformAccess().hierarchy != nullptr)
    {
        parent->EnsureHierarchy();
        // Growing the parent's storage moves the source's too when they share a hierarchy, so
        // the source is looked up only afterwards.
        EnsureCapacityFor(*parent, root.GetTransformAccess().hierarchy->subtreeSize[root.GetTransformAccess().index]);
    }
    TransformHierarchy* source = root.GetTransformAccess().hierarchy;
    if (source == nullptr || (parent != nullptr && parent->GetTransformAccess().hierarchy == nullptr))
    {
        ErrorStringObject("Cloning needs transform storage, which could not be created", root.GetInstanceID());
        t_Failed.source = &root;
        return false;
    }
    const uint32_t sourceRoot = root.GetTransformAccess().index;
    // Counts the root itself, so a root with two leaf children gives 3.
    const uint32_t count = source->subtreeSize[sourceRoot];

    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // Without a dispatcher no system bits are kept, and step 7 is skipped too.
    const uint64_t keptSystems = dispatch != nullptr ? dispatch->GetComponentTypeSystems() : 0;
    const uint64_t extraChanged = HasChangedSystemBit();
    const uint32_t keptHierarchyInterests = RectParentChangeInterest();

    // 1-2: the destination and the copy of the slots (their transform pointers still name sources).
    TransformHierarchy* destination = nullptr;
    int32_t first = 0;
    // In a new hierarchy the copy occupies the slots 0 to count - 1, so three transforms end at
    // slot 2. Below a parent, both ends are replaced by what CopySubtreeIntoFreeSlots reports.
    int32_t last = static_cast<int32_t>(count) - 1;
    int32_t insertAfter = -1;
    if (parent == nullptr)
    {
        destination = CreateTransformHierarchy(count, kMemTransform);
        if (destination == nullptr)
        {
            ErrorStringObject("Cloning could not allocate transform storage", root.GetInstanceID());
            t_Failed.source = &root;
            return false;
        }
        CopySubtreeToNewHierarchy(*source, sourceRoot, *destination, keptSystems, extraChanged, keptHierarchyInterests, true);
    }
    else
    {
        destination = parent->GetTransformAccess().hierarchy;
        uint32_t freeSlots = 0;
        // Stops as soon as enough slots are found, so a long free list is not walked to its end.
        for (int32_t free = destination->freeListHead; free != -1 && freeSlots < count; free = destination->nextInOrder[free])
            ++freeSlots;
        // Checked before anything is copied, so this failure has no slots to give back.
        if (freeSlots < count)
        {
            ErrorStringObject("Cloning found too few free transform slots below the parent", root.GetInstanceID());
            t_Failed.source = &root;
            return false;
        }
        // Taken before the clone is linked in: the new subtree goes after everything already below
        // the parent in depth-first order.
        insertAfter = static_cast<int32_t>(LastDescendantIndex(*parent));
        CopySubtreeIntoFreeSlots(*source, sourceRoot, *destination, first, last, keptSystems, extraChanged,
            keptHierarchyInterests, true);
    }

    // Scratch: the source transform per destination slot, the new slot per source slot.
    TempMemoryScope sourcesScope;
    TempMemoryScope indexScope;
    // Both arrays are indexed by slot, and slots below a parent need not be contiguous, so they
    // are sized by capacity and not by count. Only the entries of copied slots are filled, and
    // only those may be read.
    const size_t sourcesBytes = sizeof(Transform*) * destination->capacity;
    const size_t indexBytes = sizeof(int32_t) * source->capacity;
    Transform** sources = static_cast<Transform**>(TEMP_MEMORY_SCOPE_ALLOC(sourcesScope, sourcesBytes));
    int32_t* sourceToNew = static_cast<int32_t*>(TEMP_MEMORY_SCOPE_ALLOC(indexScope, indexBytes));

    // 3: a game object and its components for every copied slot, in depth-first order.
    int32_t slot = first;
    // Ends by count, not by a list end, because the slots form a chain through nextInOrder. The
    // value that slot has after the last step is not used; step 4 sets it again.
    for (uint32_t k = 0; k < count; ++k, slot = destination->nextInOrder[slot])
    {
        Transform* sourceTransform = destination->transformObjects[slot];
        // Saved because this slot's transform pointer is overwritten with the clone at the end of
        // the pass, while steps 4 and 5 still need the source.
        sources[slot] = sourceTransform;
        sourceToNew[sourceTransform->GetTransformAccess().index] = slot;
        Transform* cloneTransform = nullptr;
        GameObject* sourceObject = sourceTransform->GetGameObject();
        if (sourceObject == nullptr)
        {
            // A transform on no game object is copied alone.
            cloneTransform = static_cast<Transform*>(ProduceAndPair(*sourceTransform, pairs));
        }
        else
        {
            Object* produced = Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectNoLock);
            if (produced == nullptr)
                t_Failed.source = sourceObject;
            else
            {
                GameObject* cloneObject = static_cast<GameObject*>(produced);
                pairs.push_back(MakeRemapPair(sourceObject->GetInstanceID(), cloneObject->GetInstanceID()));
                // Game objects get their state here; CloneObjectImpl leaves them out of its write
                // and read pass.
                cloneObject->CopyStateFrom(*sourceObject);
                const dynamic_array<ComponentPair>& sourceComponents = sourceObject->GetComponentArray();
                dynamic_array<ComponentPair>& components = cloneObject->GetComponentArrayInternal();
                // Same length as the source array, so each component keeps its index and a missing
                // one leaves an empty entry.
                components.resize_initialized(sourceComponents.size());
                bool complete = true;
                for (size_t i = 0; i < sourceComponents.size(); ++i)
                {
                    Component* sourceComponent = sourceComponents[i].component;
                    if (sourceComponent == nullptr)
                        continue; // a missing component stays missing
                    Object* clone = ProduceAndPair(*sourceComponent, pairs);
                    if (clone == nullptr)
                    {
                        complete = false;
                        break;
                    }
                    Component* cloneComponent = static_cast<Component*>(clone);
                    components[i] = ComponentPair::FromComponent(cloneComponent);
                    // Set by hand because the clone's component array is filled directly.
                    cloneComponent->SetGameObjectInternal(cloneObject);
                    // The clone of this slot's own transform is what the hierarchy will point at.
                    if (sourceComponent == sourceTransform)
                        cloneTransform = static_cast<Transform*>(cloneComponent);
                }
                // Even if the transform was already cloned, dropping it sends an incomplete game
                // object down the shared failure path below.
                if (!complete)
                    cloneTransform = nullptr;
                else if (cloneTransform == nullptr)
                {
                    ErrorStringObject("Cloning found a game object whose component list lacks its transform",
                        sourceObject->GetInstanceID());
                    t_Failed.source = sourceObject;
                }
            }
        }
        if (cloneTransform == nullptr)
        {
            // Only the slots are returned here. The clones stay in the table, and
            // CollectAndProduceClones deletes them.
            ReleaseCopiedSlots(destination, parent == nullptr, first, last);
            return false;
        }
        destination->transformObjects[slot] = cloneTransform;
    }

    // 4: parent slots.
    destination->parentIndex[first] = parent != nullptr ? static_cast<int32_t>(parent->GetTransformAccess().index) : -1;
    // Starts at the second slot: the parent of the source root lies outside the copied subtree and
    // has no entry in sourceToNew.
    slot = destination->nextInOrder[first];
    for (uint32_t k = 1; k < count; ++k, slot = destination->nextInOrder[slot])
    {
        const uint32_t sourceSlot = sources[slot]->GetTransformAccess().index;
        // Goes from the new slot to its source, to the source's parent, to that parent's new slot.
        // If source slots 4 and 7 (a child of 4) were copied to 0 and 1, then slot 1 finds source
        // slot 7, parent 4, and so new parent 0.
        destination->parentIndex[slot] = sourceToNew[source->parentIndex[sourceSlot]];
    }

    // 5: slots, fathers and children lists (source order) of the new transforms.
    RebindClonedTransforms(*destination, sources, sourceToNew, static_cast<uint32_t>(first));

    // 6: link the copy below the parent.
    if (parent != nullptr)
    {
        // The clone becomes the last child, which agrees with splicing it in after the parent's
        // last descendant. The children list, the slot order and the subtree sizes must change
        // together.
        parent->GetChildrenInternal().push_back(destination->transformObjects[first]);
        SpliceAfter(*destination, insertAfter, first, last);
        AddToAncestorSubtreeSizes(*destination, static_cast<int32_t>(parent->GetTransformAccess().index), static_cast<int32_t>(count));
    }

    // 7: every system sees the new transforms as changed.
    if (dispatch != nullptr)
        dispatch->QueueHierarchy(*destination);
    return true;
}

bool CollectAndProduceClones(Object& source, Transform* parent, TempRemapTable& pairs)
{
    // One table per clone operation: a failure deletes every clone the table names.
    pairs.clear();
    pairs.reserve(kInitialRemapPairs);
    t_Failed.source = nullptr;
    bool produced = false;
    Transform* root = nullptr;
    GameObject* owner = nullptr;
    // Cloning a component clones its whole game object, children included. Only an object that is
    // neither, or a component without a game object, is cloned alone, and then the parent is not
    // used.
    if (source.IsDerivedFrom(&ClassType::GameObject))
        owner = &static_cast<GameObject&>(source);
    else if (source.IsDerivedFrom(&ClassType::Component))
        owner = static_cast<Component&>(source).GetGameObject();
    if (owner != nullptr)
    {
        root = owner->QueryTransform();
        // Game objects are copied only with their transform subtree; without a transform there
        // is nothing to copy them along.
        if (root == nullptr)
        {
            ErrorStringObject(Format("Could not clone '%s': its game object has no Transform. No clone was made.",
                                  source.GetName()),
                source.GetInstanceID());
            return false;
        }
    }
    // Creation and a possible undo both run without taking the lock themselves, so it is held
    // across both. No path returns before UnlockObjectCreation.
    LockObjectCreation();
    if (root != nullptr)
        produced = CloneGameObjectHierarchy(*root, parent, pairs);
    else
        produced = ProduceAndPair(source, pairs) != nullptr;
    // Either every clone exists afterwards or none does, and the table is empty after a failure.
    if (!produced)
        DeleteProducedClones(pairs);
    UnlockObjectCreation();

    if (!produced)
    {
        // Names the object that failed, which can be a component deep in the subtree; the source
        // stands in when none was recorded.
        const Object* failed = t_Failed.source != nullptr ? t_Failed.source : &source;
        const TypeRecord* type = failed->GetType();
        ErrorStringObject(Format("Could not clone '%s': an object of class %s could not be produced. No clone was made.",
                              source.GetName(), type != nullptr ? type->className : "?"),
            source.GetInstanceID());
        return false;
    }
    // Every later lookup through FindCloneID depends on this order.
    SortPairs(pairs);
    return true;
}

Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& pairs)
{
    if (!CollectAndProduceClones(source, parent, pairs))
        return nullptr;

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(pairs);
    // The functor refers to the sorted table, and all clones exist by now, so a reference resolves
    // whichever object is handled first.
    ReferenceRemapTransfer remap(kCloneRemapFlags, true);
    remap.SetGenerateIDFunctor(&functor);

    for (uint64_t pair : pairs)
    {
        Object* original = FindLive(RemapPairSource(pair));
        if (original == nullptr)
            continue;
        // Transforms and game objects were fully built with the hierarchy copy.
        const TypeRecord* type = original->GetType();
        // Compares the exact type, so a RectTransform does not match and still gets its own data
        // through the write and read below.
        if (type == &ClassType::Transform || type == &ClassType::GameObject)
            continue;
        Object* clone = FindLive(RemapPairClone(pair));
        if (clone == nullptr)
            continue;

        BinaryWriteTransfer write;
        write.SetupWrite(memory, kCloneWriteFlags);
        original->TransferWrite(write);
        write.CompleteWriting();

        MemoryCacherReadBlocks blocks(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read;
        BlockCacheReader& cache = read.SetupRead(kCloneReadFlags, clone->GetMemoryLabel());
        cache.InitRead(blocks, 0, memory.GetFileLength());
        clone->TransferRead(read);
        cache.End();

        // Must follow the read, which fills the clone with the ids its source refers to. Run
        // earlier, the read would overwrite the remapped references.
        clone->TransferRemapPPtr(remap);
    }
    // The clone of the object that was passed in: for a component it is the cloned component, not
    // its game object.
    return FindLive(FindCloneID(pairs, source.GetInstanceID()));
}

Object* CloneObject(Object& source)
{
    TempRemapTable pairs(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, nullptr, pairs);
    if (clone == nullptr)
        return nullptr;
    // Named before waking, so code that runs on waking finds the suffix already there.
    AppendCloneSuffix(*clone);
    // Takes the pointer by reference and may change it, even to null, so the result can be null
    // although cloning succeeded.
    AwakeAfterClone(clone, pairs);
    return clone;
}

Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
    TempRemapTable& pairs)
{
    Object* clone = CloneObjectImpl(source, parent, pairs);
    if (clone == nullptr)
        return nullptr;
    // For a cloned component this is the transform of its game object, so the whole cloned object
    // is placed.
    Transform* transform = TransformOf(clone);
    AppendCloneSuffix(*clone);
    // An object without a transform is returned named but unplaced; position and rotation are
    // ignored.
    if (transform == nullptr)
        return clone;
    if (transform->IsDerivedFrom(&ClassType::RectTransform))
    {
        // The layout of a rect transform decides its local position; settle it before placing.
        transform->AfterLoad(0);
        transform->SetPositionAndRotation(position, rotation);
        // Runs after the placement, so the pending work sees the new position.
        if (g_PendingRectTransformUpdate != nullptr)
            g_PendingRectTransformUpdate();
    }
    else
        transform->SetPositionAndRotation(position, rotation);
    return clone;
}

void AwakeAfterClone(Object*& clone, const TempRemapTable& pairs)
{
    // The id is kept instead of a pointer, because waking may destroy the transform that clone
    // points at.
    int32_t ownerID = 0;
    if (clone != nullptr && clone->IsDerivedFrom(&ClassType::Transform))
    {
        if (GameObject* owner = static_cast<Transform*>(clone)->GetGameObject())
            ownerID = owner->GetInstanceID();
    }

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(pairs.size());
    for (uint64_t pair : pairs)
    {
        // Looked up by id, so a clone that no longer exists is skipped.
        if (Object* object = FindLive(RemapPairClone(pair)))
        {
            // Clones start with no hide flags, whatever their source had.
            object->SetHideFlags(0);
            queue.Add(*object);
        }
    }
    // Runs only after all clones are queued.
    queue.AwakeFromLoad(4, false);

    // Waking may have replaced the transform (a merge, a rect transform taking its place).
    if (ownerID != 0)
    {
        Object* owner = FindLive(ownerID);
        // Null if the game object did not survive waking. Clones that are not transforms keep the
        // pointer they came in with.
        clone = owner != nullptr ? static_cast<GameObject*>(owner)->QueryTransform() : nullptr;
    }
}
