// Object cloning: a deep copy of one engine object made through its own serialization. A game
// object (or a component on one) is copied with its whole transform subtree; anything else is
// copied alone. References inside the copied set are redirected to the copies. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

class Object;
class Transform;

// One entry per source object: the source's instance id in the low 32 bits, its clone's in the
// high 32 bits. Filled in production order, then sorted by source id (signed).
typedef dynamic_array<uint64_t> TempRemapTable;

inline uint64_t MakeRemapPair(int32_t sourceID, int32_t cloneID)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(sourceID)) | (static_cast<uint64_t>(static_cast<uint32_t>(cloneID)) << 32);
}
inline int32_t RemapPairSource(uint64_t pair) { return static_cast<int32_t>(static_cast<uint32_t>(pair)); }
inline int32_t RemapPairClone(uint64_t pair) { return static_cast<int32_t>(static_cast<uint32_t>(pair >> 32)); }

static constexpr size_t kInitialRemapPairs = 64;

// Clone id for a source id of the sorted table, or 0 when the id is not a source.
int32_t FindCloneID(const TempRemapTable& pairs, int32_t sourceID);

// Redirects references to source objects to their clones; other ids pass unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& pairs) : m_Pairs(&pairs) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override;

private:
    const TempRemapTable* m_Pairs;
};

// Transfer options of the three passes over each cloned object.
static constexpr TransferInstructionFlags kCloneWriteFlags = kTransferCloneSkipComponents;
static constexpr TransferInstructionFlags kCloneReadFlags =
    kTransferCloneRead | kTransferCloneSkipComponents | kTransferNoSerializationCallbacks;
static constexpr TransferInstructionFlags kCloneRemapFlags = kTransferCloneSkipComponents | kTransferNoSerializationCallbacks;

// Clones without parent or placement, renames the top-level clone ("(Clone)" appended) and
// awakens every clone. Null when a clone cannot be produced (nothing is left behind).
Object* CloneObject(Object& source);

// Clones under parent (may be null), renames and places the clone's transform at the world
// position and rotation. The clones are not awakened: the caller runs AwakeAfterClone on pairs.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
    TempRemapTable& pairs);

// Produces every clone, copies each source into its clone and remaps references; returns the
// clone of source. On a failed production every clone already made is deleted, an error is
// logged, the pairs are emptied and null is returned.
Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& pairs);

// Produces the clones of source (and of its transform subtree) and fills and sorts the pairs
// (emptied first: a table serves one clone operation).
// False (pairs emptied, nothing left behind, error logged) when some clone cannot be produced
// or the game object to copy has no transform.
bool CollectAndProduceClones(Object& source, Transform* parent, TempRemapTable& pairs);

// Copies the subtree of root with its game objects and components, below parent or as a
// hierarchy of its own. The caller holds the object-map mutex. False when a clone cannot be
// produced; the clones made so far are in pairs for the caller to delete.
bool CloneGameObjectHierarchy(Transform& root, Transform* parent, TempRemapTable& pairs);

// A new object of exactly the source's class (fresh instance id, caller holds the mutex); null
// when the class has no factory or its production fails.
Object* ProduceClone(Object& source);

// Clears every clone's hide flags and awakens them all (mode 4, no consistency check). A
// transform result is replaced by the transform its game object has afterwards.
void AwakeAfterClone(Object*& clone, const TempRemapTable& pairs);

// Run after an instantiated rect transform was placed: the rect transform's class installs its
// pending-layout update here (null: nothing to run). Returns the previous function.
using PendingRectTransformUpdateFunction = void (*)();
PendingRectTransformUpdateFunction SetPendingRectTransformUpdateFunction(PendingRectTransformUpdateFunction function);
