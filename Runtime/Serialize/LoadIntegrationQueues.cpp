/*
 * Sorts loaded objects into numbered queues by class and then finishes their loading queue by
 * queue, from 0 upwards. Add picks the queue, RegisterAll or RegisterSome registers the instance
 * IDs, and an Integrate method then calls AfterLoad. Registration comes first because integration
 * finds each object again through the instance ID map and skips those it does not find. The Some
 * variants work in slices: a cursor kept by the caller records where to go on.
 */
#include "Runtime/Serialize/LoadIntegrationQueues.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/InstanceIDSort.h"
#include "Runtime/Serialize/PersistentScripting.h"

namespace
{
// The composite collider class (its module names it); its objects load before other colliders.
const TypeRecord* g_CompositeCollider2DType = nullptr;

bool IsIndexed(const TypeRecord& type)
{
    return type.runtimeTypeIndex != kRuntimeTypeIndexUnassigned;
}

bool IsKindOf(const TypeRecord* type, const TypeRecord& family)
{
    // IsDerivedFrom is asked only when both types have an index; an unindexed type counts as
    // belonging to no family.
    return type != nullptr && IsIndexed(*type) && IsIndexed(family) && type->IsDerivedFrom(&family);
}

// False only for a registered class outside the game-object family: the cast is skipped for it.
bool MayBeGameObject(const TypeRecord* type)
{
    // A null or unindexed type gives true, which leaves the decision to the caller's dynamic_cast.
    return type == nullptr || type == &ClassType::GameObject || !IsIndexed(*type) || !IsIndexed(ClassType::GameObject) || type->IsDerivedFrom(&ClassType::GameObject);
}

// The live object of an item, looked up again without loading: an object destroyed since Add
// must not come back from its file.
Object* FindLive(int32_t instanceID)
{
    LockObjectCreation();
    InstanceIDMap* map = GetInstanceIDMap();
    Object* object = map != nullptr ? map->Find(instanceID) : nullptr;
    UnlockObjectCreation();
    return object;
}

template<class F>
void ForEachLive(const dynamic_array<LoadIntegrationQueues::Item>& queue, F&& f)
{
    for (const LoadIntegrationQueues::Item& item : queue)
    {
        // Looked up just before the call, so an object destroyed by an earlier item's callback is
        // passed over.
        Object* object = FindLive(item.instanceID);
        if (object == nullptr)
            continue;
        ScriptingThreadLocalClearScope clear;
        f(*object);
    }
}
}

const TypeRecord* SetCompositeCollider2DIntegrationType(const TypeRecord* type)
{
    // The queue is chosen when an object is added, so a type set later does not move items already
    // queued. Null switches the composite test off.
    const TypeRecord* previous = g_CompositeCollider2DType;
    g_CompositeCollider2DType = type;
    return previous;
}

int GetIntegrationQueueIndex(const Object& object)
{
    const TypeRecord* type = object.GetType();
    // A valid override wins over the class tests below; a value such as -1 leaves the choice to
    // them.
    const int forced = GetPersistentScripting().GetIntegrationQueueOverride(type);
    // Overrides outside the queue range count as none.
    if (forced >= 0 && forced < LoadIntegrationQueues::kQueueCount)
        return forced;
    // The first match decides, so the order of the tests matters: a composite type that is also a
    // Collider2D gets 12 and not 13, and a component that no earlier test caught gets 14.
    if (IsKindOf(type, ClassType::Transform))
        return 2;
    if (type == &ClassType::MonoBehaviour)
        return 17;
    if (type == &ClassType::GameObject)
        return 1;
    if (type == &ClassType::Animator)
        return 15;
    if (type == &ClassType::Rigidbody || type == &ClassType::Rigidbody2D)
        return 11;
    if (g_CompositeCollider2DType != nullptr && IsKindOf(type, *g_CompositeCollider2DType))
        return 12;
    if (IsKindOf(type, ClassType::Collider2D))
        return 13;
    if (type == &ClassType::Canvas)
        return 8;
    if (IsKindOf(type, ClassType::Component))
        return 14;
    if (IsKindOf(type, ClassType::GameManager))
        return 0;
    if (type == &ClassType::Material)
        return 5;
    if (type == &ClassType::Shader)
        return 4;
    if (IsKindOf(type, ClassType::Texture))
        return 3;
    // Types that matched nothing end here, a null type among them.
    return 7;
}

LoadIntegrationQueues::LoadIntegrationQueues(MemLabelId label)
    : m_Queues{dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label),
               dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label),
               dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label), dynamic_array<Item>(label)}
{
}

void LoadIntegrationQueues::Reserve(size_t n)
{
    // Each of these queues gets room for n items, not a share of n; queue 0 is left to grow on
    // demand.
    for (int i = 1; i < kQueueCount; ++i)
        m_Queues[i].reserve(n);
}

void LoadIntegrationQueues::Add(Object& object)
{
    // A batch holds runs of one class: its queue is found once per run.
    const TypeRecord* type = object.GetType();
    // Types A, A, B, A cost three lookups. A null type is looked up on each call.
    if (type != m_LastType || m_LastType == nullptr)
    {
        m_LastType = type;
        m_LastQueue = GetIntegrationQueueIndex(object);
    }
    m_Queues[m_LastQueue].push_back({&object, object.GetInstanceID(), object.GetPackedWord(), type});
}

size_t LoadIntegrationQueues::GetItemCount() const
{
    size_t count = 0;
    for (const auto& queue : m_Queues)
        count += queue.size();
    return count;
}

void LoadIntegrationQueues::RegisterAll()
{
    Cursor cursor;
    // The result is dropped, so this relies on a default deadline that does not expire.
    RegisterSome(cursor, IntegrationDeadline());
}

bool LoadIntegrationQueues::RegisterSome(Cursor& cursor, const IntegrationDeadline& deadline)
{
    // Held for the whole slice, because the registration call does not take the lock itself; both
    // ways out release it.
    LockObjectCreation();
    size_t sinceCheck = 0;
    for (; cursor.queue < kQueueCount; ++cursor.queue, cursor.item = 0)
    {
        dynamic_array<Item>& queue = m_Queues[cursor.queue];
        for (; cursor.item < queue.size(); ++cursor.item)
        {
            // With a limit of 4, items 1 to 4 run unchecked and the deadline is asked before item
            // 5, so a slice makes progress even when its time is already up. The count runs on
            // across queues.
            if (++sinceCheck > kItemsPerDeadlineCheck)
            {
                sinceCheck = 1;
                if (deadline.Expired())
                {
                    UnlockObjectCreation();
                    // The cursor still names the item that was not handled, so the next call
                    // starts with it.
                    return false;
                }
            }
            Item& item = queue[cursor.item];
            // Uses the stored pointer without a lookup, so queued objects must stay alive until
            // they are registered.
            Object::RegisterInstanceIDNoLock(item.object);
            // Read again after registering, so the item holds the word as it is now and not as it
            // was in Add.
            item.packedWord = item.object->GetPackedWord();
        }
    }
    UnlockObjectCreation();
    return true;
}

void LoadIntegrationQueues::IntegrateSortedByID(int mode)
{
    Cursor cursor;
    IntegrateSortedByIDSome(cursor, IntegrationDeadline(), mode);
}

bool LoadIntegrationQueues::IntegrateSortedByIDSome(Cursor& cursor, const IntegrationDeadline& deadline, int mode)
{
    size_t sinceCheck = 0;
    for (; cursor.queue < kQueueCount; ++cursor.queue, cursor.item = 0, cursor.sorted = false)
    {
        dynamic_array<Item>& queue = m_Queues[cursor.queue];
        // A queue is sorted once, on first entry. After a pause cursor.item is a position in the
        // sorted order, which the flag keeps from being sorted again.
        if (!cursor.sorted)
        {
            InstanceIDSort::Sort(queue.data(), queue.size(), [](const Item& item) { return item.instanceID; });
            cursor.sorted = true;
        }
        // Game objects may not send messages while they awake.
        const bool gameObjects = cursor.queue == kGameObjectQueue;
        // The ban must not outlast the slice: it is lifted before an early return and set again
        // when the queue is resumed.
        const uint32_t previous = gameObjects ? SetDisallowedOperations(kDisallowSendMessage) : 0;
        for (; cursor.item < queue.size(); ++cursor.item)
        {
            if (++sinceCheck > kItemsPerDeadlineCheck)
            {
                sinceCheck = 1;
                if (deadline.Expired())
                {
                    if (gameObjects)
                        SetDisallowedOperations(previous);
                    return false;
                }
            }
            Object* object = FindLive(queue[cursor.item].instanceID);
            if (object == nullptr)
                continue;
            ScriptingThreadLocalClearScope clear;
            // Only mode 3 drops the cached active state, and it does so before AfterLoad runs. The
            // type test spares most other classes the dynamic_cast.
            if (mode == 3 && MayBeGameObject(object->GetType()))
            {
                if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
                    gameObject->InvalidateActiveCache();
            }
            object->AfterLoad(mode);
        }
        if (gameObjects)
            SetDisallowedOperations(previous);
    }
    return true;
}

void LoadIntegrationQueues::IntegrateInOrder(int mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        // Queues 1 and 2 are checked before the first AfterLoad of any queue; the others are
        // checked just before their own turn.
        for (int i : {1, 2})
            ForEachLive(m_Queues[i], [](Object& object) { object.CheckConsistency(); });
    }
    for (int i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<Item>& queue = m_Queues[i];
        if (i == kBehaviourQueue)
        {
            // Orders are taken once, from the live objects only: an item may name a destroyed one.
            IPersistentScripting& scripting = GetPersistentScripting();
            dynamic_array<std::pair<int, Item>> keyed(kMemTempAlloc);
            keyed.reserve(queue.size());
            for (const Item& item : queue)
            {
                Object* live = FindLive(item.instanceID);
                // An object that is gone gets order 0. Its place does not matter, since
                // ForEachLive skips it.
                keyed.push_back({live != nullptr ? scripting.GetExecutionOrder(*live) : 0, item});
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const std::pair<int, Item>& a, const std::pair<int, Item>& b) {
                if (a.first != b.first)
                    return a.first < b.first;
                // Lower orders run first, and equal orders run by falling instance ID: objects
                // with order and ID 0/10, 0/12 and -5/3 run as 3, 12, 10.
                return a.second.instanceID > b.second.instanceID;
            });
            for (size_t k = 0; k < keyed.size(); ++k)
                queue[k] = keyed[k].second;
        }
        if (checkConsistency && i != 1 && i != 2)
            ForEachLive(queue, [](Object& object) { object.CheckConsistency(); });
        // Apart from the behaviour queue, items run in the order the queue holds them, with no
        // sort by ID here.
        ForEachLive(queue, [mode](Object& object) { object.AfterLoad(mode); });
    }
}
