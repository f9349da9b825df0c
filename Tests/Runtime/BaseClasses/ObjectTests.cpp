/*
 * Exercises the object model from the outside: how objects get ids, enter and leave the instance
 * map, raise events, are looked up and are torn down. The ObjectTest fixture swaps the factories
 * of five class records for TestObject ones, rebuilds the object model and installs fakes for the
 * persistent manager and the scripting services. Test classes and event callbacks append to one
 * shared trace, which the tests read back to check the order of steps, while the fakes record
 * calls they get. TearDown puts back the implementations and services that were there before.
 */
#include "Runtime/BaseClasses/Object.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"

namespace
{
// Literal texts only, into reserved room: tracing must not allocate while tests count allocations.
std::vector<const char*> g_Trace;

// A stand-in for an engine class: identifies as the live record it is bound to.
template <TypeRecord& Record>
class TestObject : public EditorExtension
{
public:
    explicit TestObject(MemLabelId label) : EditorExtension(label) {}
    ~TestObject() override { g_Trace.push_back("destructor"); }
    const TypeRecord* GetType() const override { return &Record; }
    void Reset() override { g_Trace.push_back("Reset"); }
    void CleanupOnMainThread() override
    {
        // The map is asked directly, since Object::IDToPointer can go on to the persistent manager
        // when the map has no entry.
        const bool inMap = GetInstanceIDMap()->Find(GetInstanceID()) != nullptr;
        const bool inside = IsInsideObjectDeletion();
        g_Trace.push_back(inMap ? (inside ? "cleanup in map=yes inside=yes" : "cleanup in map=yes inside=no")
                                : (inside ? "cleanup in map=no inside=yes" : "cleanup in map=no inside=no"));
    }

    // Allocating with the caller's label is what lets LabelAllocationCounter see the object come
    // and go.
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestObject, label)(label); }
};

using TestMaterial = TestObject<ClassType::Material>;
using TestCamera = TestObject<ClassType::Camera>;
using TestLight = TestObject<ClassType::Light>;
using TestScript = TestObject<ClassType::MonoBehaviour>;
using TestTransform = TestObject<ClassType::Transform>;

// A class that overrides nothing beyond its type.
class PlainExtension : public EditorExtension
{
public:
    explicit PlainExtension(MemLabelId label) : EditorExtension(label) {}
};

// Answers from a few settable ids and logs calls, so a test can tell a result taken from the
// instance map from one that had to go to the manager.
class FakePersistentManager : public IPersistentManager
{
public:
    Object* LoadObject(int32_t id) override
    {
        loads.push_back(id);
        return id == loadableID ? loadable : nullptr;
    }
    Object* ReadObjectThreaded(int32_t id) override
    {
        // The check comes first, as for an implementation that takes its lock before reading. The
        // read then fails, so a look-up that ends here gives null.
        AssertPersistentManagerLockAllowed();
        threadedReads.push_back(id);
        return nullptr;
    }
    // Not logged, so a result from here leaves loads and threadedReads as they were.
    Object* FindObjectLoadedOnLoadingThread(int32_t id) override { return id == loadableID ? loadable : nullptr; }
    void MakeObjectUnpersistent(int32_t id, bool destroying) override
    {
        unpersisted.push_back(id);
        lastDestroying = destroying;
    }
    bool IsObjectAvailable(int32_t id) override { return id == availableID; }

    int32_t loadableID = 0;
    Object* loadable = nullptr;
    int32_t availableID = 0;
    std::vector<int32_t> loads, threadedReads, unpersisted;
    bool lastDestroying = false;
};

class FakeScripting : public IScriptingObjectServices
{
public:
    // Counts up before returning, so the first handle is 101 and the second 102.
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return ++nextHandle; }
    void ReleaseHandle(int64_t handle) override { released.push_back(handle); }
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    // The managed object is modelled as a plain Object* variable: the opaque pointer must be the
    // address of one, since it is cast to Object** and written through.
    void SetCachedNativePointer(ScriptingObjectPtr object, Object* native) override
    {
        ++nativePointerWrites;
        *static_cast<Object**>(object) = native;
    }
    bool IsScriptingManagerPresent() override { return present; }

    int64_t nextHandle = 100;
    std::vector<int64_t> released;
    int nativePointerWrites = 0;
    bool present = true;
};

class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two arrays run in parallel: factories[i] must build the TestObject bound to
        // bound[i], or GetType would disagree with the requested record. TearDown repeats the same
        // order to match m_Saved.
        const TypeRecord* bound[] = {&ClassType::Material, &ClassType::Camera, &ClassType::Light, &ClassType::MonoBehaviour, &ClassType::Transform};
        const ObjectFactory factories[] = {&TestMaterial::Produce, &TestCamera::Produce, &TestLight::Produce, &TestScript::Produce, &TestTransform::Produce};
        for (int i = 0; i < 5; ++i)
        {
            m_Saved[i] = GetClassImplementation(*bound[i]);
            ClassImplementation implementation = m_Saved[i];
            implementation.factory = factories[i];
            AttachClassImplementation(*bound[i], implementation);
        }
        // A fresh object model for every test, even when the start-up pass already made one.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // Each setter hands back the service it replaces, which TearDown needs to restore it.
        m_PreviousPersistent = SetObjectPersistentManager(&m_Persistent);
        m_PreviousScripting = SetScriptingObjectServices(&m_Scripting);
        g_Trace.clear();
        // A test that traces more than 64 entries would make the vector grow, and so allocate,
        // halfway through.
        g_Trace.reserve(64);
    }
    void TearDown() override
    {
        // Services go back first, then the object model goes, and the class implementations return
        // last, once no model built on the test factories remains.
        SetScriptingObjectServices(m_PreviousScripting);
        SetObjectPersistentManager(m_PreviousPersistent);
        CleanupObjectClass();
        const TypeRecord* bound[] = {&ClassType::Material, &ClassType::Camera, &ClassType::Light, &ClassType::MonoBehaviour, &ClassType::Transform};
        for (int i = 0; i < 5; ++i)
            AttachClassImplementation(*bound[i], m_Saved[i]);
    }

    // Passes the same record as required base and as type to build, so the base check cannot be
    // what fails. Id 0 asks for a new run-time id.
    static Object* Make(const TypeRecord& type, int32_t id = 0, ObjectCreationMode mode = kCreateObjectDefault, MemLabelId label = kMemBaseObject)
    {
        return Object::Produce(&type, &type, id, label, mode);
    }

    ClassImplementation m_Saved[5];
    FakePersistentManager m_Persistent;
    FakeScripting m_Scripting;
    IPersistentManager* m_PreviousPersistent = nullptr;
    IScriptingObjectServices* m_PreviousScripting = nullptr;
    // Differs from Make's default label, so a counter on it sees just the objects a test
    // deliberately makes with it.
    static constexpr MemLabelId kLabel = kMemTest;
};
} // namespace

// Ids start at -12 and go down in steps of two. The reservation uses up a step without an object:
// a gets -12, the reserved id is -14, b gets -16 and c -18.
TEST_F(ObjectTest, RunTimeIdentifiersCountDownFromMinusTwelve)
{
    Object* a = Make(ClassType::Material);
    const int32_t reserved = AllocateNextLowestInstanceID();
    Object* b = Make(ClassType::Material);
    Object* c = Make(ClassType::Material);
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(reserved, -14);
    EXPECT_EQ(b->GetInstanceID(), -16);
    EXPECT_EQ(c->GetInstanceID(), -18);
    EXPECT_EQ(GetInstanceIDMap()->Capacity(), InstanceIDMap::kInitialBuckets);
    DeleteObjectInternal(a);
    DeleteObjectInternal(b);
    DeleteObjectInternal(c);
}

namespace
{
// An engine-style cache of the ids of objects made on first use, plain and shared.
int32_t g_TestBuiltinIDs[2] = {0, 0};
std::atomic<int32_t> g_TestSharedBuiltinID{0};
// The bool results exist to give these calls a place to run at namespace scope, while static
// objects are initialised.
[[maybe_unused]] const bool g_TestBuiltinIDsForgotten = RegisterRunTimeIDCache(g_TestBuiltinIDs, 2);
[[maybe_unused]] const bool g_TestSharedBuiltinIDForgotten = RegisterRunTimeIDCache(&g_TestSharedBuiltinID);
} // namespace

// The first Material gets -12, which both caches keep after it is deleted. The rebuilt model gives
// -12 to an unrelated Material, so a cache that still held -12 would name the wrong object.
TEST_F(ObjectTest, CachedRunTimeIdsAreForgottenWithTheObjectModelSoTheNextOneCannotAliasThem)
{
    Object* builtin = Make(ClassType::Material);
    // The second slot is used so that clearing just the first element of the registered pair would
    // fail the test.
    g_TestBuiltinIDs[1] = builtin->GetInstanceID();
    g_TestSharedBuiltinID = builtin->GetInstanceID();
    DeleteObjectInternal(builtin);
    // The next object model hands out the same ids again, to objects of its own.
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    Object* unrelated = Make(ClassType::Material);
    EXPECT_EQ(unrelated->GetInstanceID(), -12);
    EXPECT_EQ(g_TestBuiltinIDs[0], 0);
    EXPECT_EQ(g_TestBuiltinIDs[1], 0) << "the cache no longer names an object of the new set-up";
    EXPECT_EQ(g_TestSharedBuiltinID.load(), 0);
    DeleteObjectInternal(unrelated);
}

// Six cases cross id 0 and id 42 with three creation modes. The odd one out is 42 from a loading
// thread: that object keeps its id but is not entered in the map, whereas with id 0 the same mode
// does enter it.
TEST_F(ObjectTest, ProduceByIdentifierAndMode)
{
    const struct
    {
        int32_t id;
        ObjectCreationMode mode;
        bool inMap;
    } cases[] = {
        {0, kCreateObjectDefault, true},   {0, kCreateObjectFromLoadingThread, true}, {0, kCreateObjectNoLock, true},
        {42, kCreateObjectDefault, true},  {42, kCreateObjectFromLoadingThread, false}, {42, kCreateObjectNoLock, true},
    };
    LabelAllocationCounter counter(kLabel);
    for (const auto& c : cases)
    {
        // In this mode the caller holds the creation lock itself around the call.
        if (c.mode == kCreateObjectNoLock)
            LockObjectCreation();
        Object* object = Make(ClassType::Material, c.id, c.mode, kLabel);
        if (c.mode == kCreateObjectNoLock)
            UnlockObjectCreation();
        ASSERT_NE(object, nullptr);
        // These two checks compare truth values. For id 42 the object must carry exactly 42; for
        // id 0 it must carry something other than 0, and that must be negative.
        EXPECT_EQ(object->GetInstanceID() == c.id, c.id != 0);
        EXPECT_EQ(object->GetInstanceID() < 0, c.id == 0);
        EXPECT_EQ(object->GetCachedTypeIndex(), ClassType::Material.runtimeTypeIndex);
        EXPECT_EQ(object->GetMemoryLabel(), kLabel);
        EXPECT_EQ(GetInstanceIDMap()->Find(object->GetInstanceID()) == object, c.inMap) << c.id << " mode " << c.mode;
        // Deleting within the loop frees id 42 for the next case, and also has to work for the
        // object that never entered the map.
        DeleteObjectInternal(object);
        EXPECT_EQ(GetInstanceIDMap()->Size(), 0u);
    }
    EXPECT_EQ(counter.Live(), 0); // freed with the label stored in each object
}

TEST_F(ObjectTest, ProduceRejectsAWrongTypeAndBadRequestsWithoutSideEffects)
{
    LabelAllocationCounter counter(kLabel);
    Object* mismatch = Object::Produce(&ClassType::Texture, &ClassType::Material, 0, kLabel, kCreateObjectDefault);
    EXPECT_EQ(mismatch, nullptr);
    // The wrong base is found after the Material has been built, so it is reset and destroyed
    // again. The trace shows that life, while the map and the label count end up empty.
    ASSERT_EQ(g_Trace.size(), 3u);
    EXPECT_STREQ(g_Trace.front(), "Reset");
    EXPECT_STREQ(g_Trace.back(), "destructor");
    EXPECT_EQ(GetInstanceIDMap()->Size(), 0u);
    EXPECT_EQ(counter.Live(), 0);

    g_Trace.clear();
    EXPECT_EQ(Object::Produce(&ClassType::Texture, nullptr, 0, kLabel, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(&ClassType::Texture, &ClassType::Texture, 0, kLabel, kCreateObjectDefault), nullptr); // no factory
    EXPECT_EQ(Object::Produce(nullptr, &ClassType::Material, 0, kLabel, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(&ClassType::EditorExtension, &ClassType::EditorExtension, 0, kLabel, kCreateObjectDefault), nullptr); // abstract
    EXPECT_EQ(counter.Live(), 0);
    // Nothing is traced, not even for the request with a usable Material type and a null base, so
    // that one was refused before its factory ran.
    EXPECT_TRUE(g_Trace.empty());
    EXPECT_EQ(GetInstanceIDMap()->Size(), 0u);

    // The base need not be the exact type: Material derives from NamedObject, so the request is
    // granted.
    Object* derived = Object::Produce(&ClassType::NamedObject, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(derived, nullptr);
    DeleteObjectInternal(derived);
}

namespace
{
// Passed to RecordEvent as user data; holds what the callback saw and, in removeOnCall, the probe
// whose registration it should drop.
struct EventProbe
{
    Object* object = nullptr;
    EventProbe* removeOnCall = nullptr;
    int calls = 0;
    // Starts at -1 because 0 is itself passed as a kind in these tests.
    int kind = -1;
    bool sawObjectInMap = false;
};

void RecordEvent(void* userData, Object* sender, int kind)
{
    EventProbe* probe = static_cast<EventProbe*>(userData);
    ++probe->calls;
    probe->kind = kind;
    // Sampled inside the callback, as the map entry is gone once the deletion returns.
    probe->sawObjectInMap = Object::IDToPointer(sender->GetInstanceID()) == sender;
    g_Trace.push_back(IsInsideObjectDeletion() ? "event inside=yes" : "event inside=no");
    // Removes an entry while the list is being walked, which the walk has to survive.
    if (probe->removeOnCall)
        Object::RemoveEvent(sender, &RecordEvent, probe->removeOnCall);
}
} // namespace

TEST_F(ObjectTest, DeletionRaisesEventsThenLeavesTheMapThenCleansUp)
{
    Object* object = Make(ClassType::Camera);
    const int32_t id = object->GetInstanceID();
    EventProbe second;
    EventProbe first;
    Object::AddEvent(object->GetEventListHead(), &RecordEvent, &second);
    Object::AddEvent(object->GetEventListHead(), &RecordEvent, &first); // prepended: runs first
    first.removeOnCall = &second;
    EXPECT_TRUE(Object::HasEvent(object->GetEventListHead(), &RecordEvent, &second));
    EXPECT_EQ(GetLiveObjectEventCount(), 2u);
    // Kept as addresses to compare later; after the deletion these entries must not be read
    // through.
    const EventEntry* firstEntry = object->GetEventListHead();
    const EventEntry* secondEntry = firstEntry->next;

    DeleteObjectInternal(object);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.kind, kObjectEventDestroyed);
    EXPECT_TRUE(first.sawObjectInMap);
    EXPECT_EQ(second.calls, 0); // removed by the first callback during the walk
    EXPECT_EQ(GetLiveObjectEventCount(), 0u);
    // These three entries are the whole trace, so a successful production adds no Reset, unlike
    // the refused object in the wrong-type test.
    ASSERT_EQ(g_Trace.size(), 3u);
    EXPECT_STREQ(g_Trace[0], "event inside=yes");
    EXPECT_STREQ(g_Trace[1], "cleanup in map=no inside=yes");
    EXPECT_STREQ(g_Trace[2], "destructor");
    EXPECT_FALSE(IsInsideObjectDeletion());

    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // A run-time id can be asked for explicitly once its object is gone.
    Object* reused = Make(ClassType::Camera, id);
    EXPECT_EQ(Object::IDToPointer(id), reused);

    // Both blocks went back to the pool: the next two entries are carved from them.
    Object::AddEvent(reused->GetEventListHead(), &RecordEvent, &first);
    Object::AddEvent(reused->GetEventListHead(), &RecordEvent, &second);
    const EventEntry* a = reused->GetEventListHead();
    const EventEntry* b = a->next;
    EXPECT_TRUE((a == firstEntry && b == secondEntry) || (a == secondEntry && b == firstEntry));
    first.removeOnCall = nullptr;
    DeleteObjectInternal(reused);
    // Deleting null must be accepted.
    DeleteObjectInternal(nullptr);
}

namespace
{
// Stands for code that takes the persistent manager's lock, as its implementations do.
void TakePersistentManagerLock(void*, Object*, int)
{
    AssertPersistentManagerLockAllowed();
}
} // namespace

TEST_F(ObjectTest, TakingThePersistentManagerLockDuringDeletionIsCaught)
{
    EXPECT_TRUE(AssertPersistentManagerLockAllowed());
    Object* object = Make(ClassType::Camera);
    Object::AddEvent(object->GetEventListHead(), &TakePersistentManagerLock, nullptr);
    // In debug builds the statement runs in a child that must die with this message. With NDEBUG
    // it runs right here and does delete the object, which is why the clean-up below is for debug
    // builds alone.
    EXPECT_DEBUG_DEATH(DeleteObjectInternal(object), "persistent manager lock taken inside object deletion");
#ifndef NDEBUG
    // The deletion ran in a child process; this one still owns the object.
    Object::RemoveEvent(object, &TakePersistentManagerLock, nullptr);
    // The callback must be gone by now, or this deletion would trip the same check in the test
    // process.
    DeleteObjectInternal(object);
#endif
}

// Adding puts entries at the front, so registering c, b, a gives the walk order a, b, c. While a
// runs, b is next and c further on; b must still be called and c must not.
TEST_F(ObjectTest, EventInvocationOutsideDeletionKeepsRegisteredEntries)
{
    Object* object = Make(ClassType::Light);
    EventProbe a, b, c;
    Object::AddEvent(object->GetEventListHead(), &RecordEvent, &c);
    Object::AddEvent(object->GetEventListHead(), &RecordEvent, &b);
    Object::AddEvent(object->GetEventListHead(), &RecordEvent, &a);
    a.removeOnCall = &c; // not the direct successor
    Object::InvokeEvent(object, 1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 0);
    // Invocation leaves entries in place: of three, just the removed c is missing.
    EXPECT_EQ(GetLiveObjectEventCount(), 2u);
    EXPECT_FALSE(Object::HasEvent(object->GetEventListHead(), &RecordEvent, &c));

    a.removeOnCall = nullptr;
    Object::RemoveEvent(object, &RecordEvent, &a);
    Object::InvokeEvent(object, 0);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
    // Deletion, unlike InvokeEvent, releases the entry b still has.
    DeleteObjectInternal(object);
    EXPECT_EQ(GetLiveObjectEventCount(), 0u);
}

// Behaviour matches the camera, the script and both lights but not the transform. Run-time ids
// fall with each creation, so ascending order is light, script, camera, and the loaded light with
// id 100 comes last.
TEST_F(ObjectTest, FindObjectsOfTypeUsesTheCachedIndexAndSortsByIdentifier)
{
    Object* camera = Make(ClassType::Camera);
    Object* transform = Make(ClassType::Transform);
    Object* loadedLight = Make(ClassType::Light, 100);
    Object* script = Make(ClassType::MonoBehaviour);
    Object* light = Make(ClassType::Light);

    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Behaviour, behaviours, true);
    ASSERT_EQ(behaviours.size(), 4u);
    EXPECT_EQ(behaviours[0], light);
    EXPECT_EQ(behaviours[1], script);
    EXPECT_EQ(behaviours[2], camera);
    EXPECT_EQ(behaviours[3], loadedLight);

    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::Component, ids, true);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.back(), 100);
    // A null type leaves the output arrays as they are: they still hold the 4 and 5 results from
    // above.
    Object::FindObjectsOfType(nullptr, behaviours, true);
    Object::FindAllObjectsOfType(nullptr, ids, true);
    EXPECT_EQ(behaviours.size(), 4u);
    EXPECT_EQ(ids.size(), 5u);

    for (Object* o : {camera, transform, loadedLight, script, light})
        DeleteObjectInternal(o);
}

TEST_F(ObjectTest, PackedWordFieldsAndDefaultVirtualOperations)
{
    // Built on the stack and not through Produce, so it has neither an id nor a type index; its
    // label comes from the constructor.
    PlainExtension plain(kLabel);
    EXPECT_EQ(plain.GetMemoryLabel(), kLabel);
    EXPECT_EQ(plain.GetCachedTypeIndex(), Object::kTypeIndexUnidentified);
    EXPECT_EQ(plain.GetInstanceID(), 0);
    EXPECT_STREQ(plain.GetName(), "");
    EXPECT_EQ(plain.GetRuntimeMemorySize(), 0u);
    EXPECT_EQ(plain.GetType(), &ClassType::EditorExtension);
    EXPECT_FALSE(plain.IsScriptInstanceOwner());
    // The id sits directly behind the virtual table pointer, for example at byte 8 with 64-bit
    // pointers.
    EXPECT_EQ(reinterpret_cast<const char*>(&plain) + Object::GetInstanceIDOffset(),
              reinterpret_cast<const char*>(&plain) + sizeof(void*));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(&plain) + Object::GetInstanceIDOffset()), 0);

    // Setting another flag first gives the hide flags something to damage if their mask were
    // wrong.
    plain.SetIsPersistent(true);
    const uint32_t before = plain.GetPackedWord();
    plain.SetHideFlags(0x7F);
    // The changed bits must be exactly 13 to 19: 0x7F << 13 is 0xFE000.
    EXPECT_EQ(plain.GetPackedWord() ^ before, 0x7Fu << 13);
    EXPECT_EQ(plain.GetHideFlags(), 0x7Fu);
    plain.SetHideFlags(0x1FF); // only seven bits exist
    EXPECT_EQ(plain.GetHideFlags(), 0x7Fu);
    plain.SetHideFlags(0);
    // 0x1FF has two bits too many, which would land in bits 20 and 21. Comparing the whole word
    // after clearing shows that they did not stick there.
    EXPECT_EQ(plain.GetPackedWord(), before);
    EXPECT_TRUE(plain.IsPersistent());
}

TEST_F(ObjectTest, ScriptingWrapperIsDetachedOnceAndOnDeletion)
{
    Object* managedNativeField = nullptr; // the managed object's cached native pointer
    Object* object = Make(ClassType::MonoBehaviour);
    object->SetScriptingWrapper(nullptr); // never had one: nothing happens
    EXPECT_EQ(m_Scripting.nativePointerWrites, 0);

    // Set by hand because attaching a wrapper does not write the native pointer; the single write
    // counted below comes from the detach.
    managedNativeField = object;
    object->SetScriptingWrapper(&managedNativeField);
    EXPECT_EQ(object->GetScriptingHandle().GetKind(), ScriptingObjectHandle::kStrong);
    object->SetScriptingWrapper(nullptr);
    EXPECT_EQ(managedNativeField, nullptr);
    EXPECT_EQ(m_Scripting.released, std::vector<int64_t>{101});
    // A second detach finds no handle, so 101 is not released twice and the native pointer is not
    // written again.
    object->SetScriptingWrapper(nullptr);
    EXPECT_EQ(m_Scripting.released.size(), 1u);
    EXPECT_EQ(m_Scripting.nativePointerWrites, 1);
    EXPECT_FALSE(object->GetScriptingHandle().HasHandle());

    managedNativeField = object;
    object->SetScriptingWrapper(&managedNativeField);
    // Deletion detaches by itself: the second handle is released and the managed field cleared, so
    // the managed side does not keep a dangling pointer.
    DeleteObjectInternal(object);
    EXPECT_EQ(managedNativeField, nullptr);
    EXPECT_EQ(m_Scripting.released.size(), 2u);
}

TEST_F(ObjectTest, LookupsAndUnpersistingGoThroughThePersistentManager)
{
    // Id 0 and negative ids, which run-time objects use, are not looked for in storage, so the
    // manager is not asked.
    EXPECT_EQ(Object::IDToPointerLoad(0), nullptr);
    EXPECT_EQ(Object::IDToPointerLoad(-4), nullptr);
    EXPECT_TRUE(m_Persistent.loads.empty());

    Object* stored = Make(ClassType::Material, 0);
    // The object is in the map under its own run-time id, not under 9, so a look-up of 9 has to go
    // through the manager.
    m_Persistent.loadableID = 9;
    m_Persistent.loadable = stored;
    EXPECT_EQ(Object::IDToPointer(9), stored);
    EXPECT_EQ(m_Persistent.loads, std::vector<int32_t>{9});
    EXPECT_EQ(Object::IDToPointer(stored->GetInstanceID()), stored); // from the map, no load
    EXPECT_EQ(Object::IDToPointer(-1000), nullptr);
    EXPECT_EQ(m_Persistent.loads.size(), 1u);

    EXPECT_EQ(Object::IDToPointerThreadSafe(stored->GetInstanceID(), true), stored);
    EXPECT_EQ(Object::IDToPointerThreadSafe(9, true), stored); // produced on a loading thread
    // Unknown to the map and to the loading thread, 11 ends in a threaded read, which the fake
    // logs and answers with null.
    EXPECT_EQ(Object::IDToPointerMaybeThreaded(11, true), nullptr);
    EXPECT_EQ(m_Persistent.threadedReads, std::vector<int32_t>{11});

    m_Persistent.availableID = 12;
    // The first id is available through the map, 12 through the manager's answer, and 13 through
    // neither.
    EXPECT_TRUE(Object::IsObjectAvailable(stored->GetInstanceID()));
    EXPECT_TRUE(Object::IsObjectAvailable(12));
    EXPECT_FALSE(Object::IsObjectAvailable(13));

    int32_t ids[] = {stored->GetInstanceID(), 9, 13};
    // Loaded means found in the map: the object's own id becomes 0, while 9 stays because no map
    // entry has that id.
    Object::ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 9);
    Object::ClearLoadedInstanceIDs(ids, -1);

    const int32_t id = stored->GetInstanceID();
    // Marked persistent, the object has to be reported to the manager when it is deleted, with
    // destroying true.
    stored->SetIsPersistent(true);
    DeleteObjectInternal(stored);
    EXPECT_EQ(m_Persistent.unpersisted, std::vector<int32_t>{id});
    EXPECT_TRUE(m_Persistent.lastDestroying);
}

namespace
{
// Started from an object's destruction event: a thread that looks the object up while its
// deletion runs, and the main thread's own look-up inside the deletion.
struct LookupDuringDeletion
{
    int32_t id = 0;
    std::atomic<bool> looking{false};
    std::atomic<bool> done{false};
    // A plain pointer is enough, because it is read after the reader thread has been joined.
    Object* found = nullptr;
    Object* foundOnMainThread = nullptr;
    std::thread reader;
};

// Runs in the middle of the deletion. It must not join the thread: the look-up waits for the
// deletion to end, and the deletion waits for this callback.
void LookUpFromAnotherThread(void* userData, Object*, int)
{
    LookupDuringDeletion* probe = static_cast<LookupDuringDeletion*>(userData);
    probe->foundOnMainThread = Object::IDToPointerThreadSafe(probe->id, true);
    probe->reader = std::thread([probe] {
        probe->looking.store(true);
        probe->found = Object::IDToPointerThreadSafe(probe->id, true);
        probe->done.store(true);
    });
    // Holds the deletion until the reader has started; the ten-second limit keeps a thread that
    // never starts from hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!probe->looking.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}
} // namespace

// A look-up from another thread waits for a deletion it meets, so it never hands out an object on
// its way out; the deleting thread's own look-up still sees the object until it leaves the map.
TEST_F(ObjectTest, ALookupFromAnotherThreadNeverReturnsAnObjectBeingDeleted)
{
    // The looking flag is set just before the look-up itself, so a single run may miss the
    // overlap; repeating makes it likelier to be met.
    for (int round = 0; round < 10; ++round)
    {
        Object* object = Make(ClassType::Camera);
        LookupDuringDeletion probe;
        probe.id = object->GetInstanceID();
        Object::AddEvent(object->GetEventListHead(), &LookUpFromAnotherThread, &probe);
        DeleteObjectInternal(object);
        // Joined after the deletion, when the look-up can finish, and before probe ends, since
        // destroying a joinable std::thread terminates the program.
        probe.reader.join();
        EXPECT_TRUE(probe.done.load());
        EXPECT_EQ(probe.found, nullptr) << "round " << round;
        EXPECT_EQ(probe.foundOnMainThread, object) << "round " << round;
    }
}

TEST(ObjectRestrictions, ScopesRestoreTheOuterBits)
{
    EXPECT_EQ(GetDisallowedOperations(), 0u);
    {
        ScriptCallRestrictionsScope outer(GetDisallowedOperations() | kDisallowImmediateDestruction);
        EXPECT_EQ(GetDisallowedOperations(), 1u);
        {
            // A scope sets the whole mask and does not add to it: with 4 passed, the outer 1 is
            // gone until this scope ends.
            ScriptCallRestrictionsScope inner(kDisallowSendMessage);
            EXPECT_EQ(GetDisallowedOperations(), 4u);
        }
        EXPECT_EQ(GetDisallowedOperations(), 1u);
        // Returns the previous mask, 1, and leaves 5 in force. The outer scope must restore the 0
        // it found; taking away just its own bit would leave 4.
        EXPECT_EQ(SetDisallowedOperations(5), 1u);
    }
    EXPECT_EQ(GetDisallowedOperations(), 0u);
}

// One thread takes the lock twice. With a lock that is not recursive the second call could hang,
// so reaching the end is the result.
TEST(ObjectCreationLock, IsRecursive)
{
    LockObjectCreation();
    LockObjectCreation();
    UnlockObjectCreation();
    UnlockObjectCreation();
    SUCCEED();
}
