#pragma once
// Sorts a batch of loaded or cloned objects into 18 queues by kind (managers, game objects,
// transforms, textures, shaders, materials, components, behaviours last) and integrates them
// queue after queue. A queue set belongs to one thread at a time; integration runs on the main
// thread, and only registering takes a lock (the object-map mutex). Registering and integrating
// can also run in slices that end at a deadline and resume where they stopped.
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

class Object;
struct TypeRecord;

/// Asked every few items by the sliced passes; true ends the slice. Without a function: never.
struct IntegrationDeadline
{
    bool (*expired)(void* userData) = nullptr;
    void* userData = nullptr;
    bool Expired() const { return expired != nullptr && expired(userData); }
};

class LoadIntegrationQueues
{
public:
    static constexpr int kQueueCount = 18;
    static constexpr int kGameObjectQueue = 1;
    static constexpr int kBehaviourQueue = 17;

    struct Item
    {
        Object* object;
        int32_t instanceID;
        uint32_t packedWord;
        const TypeRecord* type;
    };

    /// Where a sliced pass stopped: the queue, the next item in it, and whether that queue has
    /// been sorted yet. Start each pass with a fresh cursor.
    struct Cursor
    {
        int queue = 0;
        size_t item = 0;
        bool sorted = false;
    };
    /// Items a sliced pass handles between two looks at its deadline.
    static constexpr size_t kItemsPerDeadlineCheck = 64;

    explicit LoadIntegrationQueues(MemLabelId label);

    /// Reserves n items in queues 1 to 17 (queue 0 grows on demand).
    void Reserve(size_t n);
    void Add(Object& object);
    /// Enters every queued object in the instance-id map under the object-map mutex.
    void RegisterAll();
    /// RegisterAll from the cursor on until the deadline; true when every item is registered.
    bool RegisterSome(Cursor& cursor, const IntegrationDeadline& deadline);
    /// AfterLoad(mode) queue by queue, each sorted by instance id ascending.
    void IntegrateSortedByID(int mode = 3);
    /// IntegrateSortedByID from the cursor on until the deadline; true when every queue is done.
    /// Objects destroyed between slices are skipped.
    bool IntegrateSortedByIDSome(Cursor& cursor, const IntegrationDeadline& deadline, int mode = 3);
    /// Optional consistency pass, then AfterLoad(mode) queue by queue in insertion order, the
    /// behaviour queue sorted by execution order (higher instance id first on ties).
    void IntegrateInOrder(int mode, bool checkConsistency);

    const dynamic_array<Item>& GetQueue(int queue) const { return m_Queues[queue]; }
    size_t GetItemCount() const;

private:
    dynamic_array<Item> m_Queues[kQueueCount];
    // The class of the object added last and its queue (the queue depends on the class alone).
    const TypeRecord* m_LastType = nullptr;
    int m_LastQueue = 0;
};

/// The queue of an object's kind (the table's first matching rule).
int GetIntegrationQueueIndex(const Object& object);
// Names the composite collider class, whose objects go to queue 12 ahead of the other colliders;
// returns the previous one (null: none).
const TypeRecord* SetCompositeCollider2DIntegrationType(const TypeRecord* type);
