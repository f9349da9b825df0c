/*
 * Checks how TypeManager numbers registered types and what rests on those numbers: derivation
 * tests, subtree searches, lookups, class callbacks and attribute marks. Types are registered
 * first, and InitializeAllTypes then gives them pre-order indices in a RuntimeTypeTable. The
 * fixture has a manager and table of its own, but the TypeRecord objects behind ClassType are
 * shared statics, so a second manager that initializes them writes to the same records. Tests that
 * build another manager or swap class callbacks therefore save what they need beforehand.
 */
#include "Runtime/BaseClasses/TypeManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
class TypeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is constructed on this table, so the table has to exist first. The members
        // are declared in the same order, which destroys the manager before the table.
        m_Table = std::make_unique<RuntimeTypeTable>();
        m_Manager = std::make_unique<TypeManager>(*m_Table, kMemBaseObject);
        RegisterObjectType(*m_Manager);
        RegisterAllClasses(*m_Manager);
        ASSERT_TRUE(m_Manager->InitializeAllTypes());
    }

    // Gives null for an unknown name, so a test that dereferences the result relies on the class
    // being registered.
    const TypeRecord* Type(const char* name) const { return m_Manager->FindTypeByName(name); }

    // Reference answer: walk the base links.
    static bool WalksTo(const TypeRecord* type, const TypeRecord* base)
    {
        // The check comes before the step to the base, so a type counts as derived from itself. A
        // type without a base ends the walk after one round.
        for (; type; type = type->base)
            if (type == base)
                return true;
        return false;
    }

    std::unique_ptr<RuntimeTypeTable> m_Table;
    std::unique_ptr<TypeManager> m_Manager;
};

// Distinct class callbacks per row of the class list, recording (row, phase).
std::vector<std::pair<int, char>> g_CallbackLog;
// The callbacks take no arguments, so the row number is built in as a template parameter. Each row
// gets its own function, and the log can tell which class was called.
template <int Row>
void InitializeRow() { g_CallbackLog.push_back({Row, 'I'}); }
template <int Row>
void PostInitializeRow() { g_CallbackLog.push_back({Row, 'P'}); }
template <int Row>
void CleanupRow() { g_CallbackLog.push_back({Row, 'C'}); }
template <int... Rows>
void AttachRecordingCallbacks(std::integer_sequence<int, Rows...>)
{
    // The fold over the comma operator below handles the rows one after another. It keeps each
    // class's factory but gives every row all three callbacks, so the class list alone decides
    // which of them get registered.
    const RegisteredClassInfo* rows = GetRegisteredClasses();
    (AttachClassImplementation(*rows[Rows].liveRecord,
         ClassImplementation{GetClassImplementation(*rows[Rows].liveRecord).factory, 0, &InitializeRow<Rows>, &PostInitializeRow<Rows>, &CleanupRow<Rows>}),
     ...);
}
} // namespace

TEST_F(TypeManagerTest, ObjectTreeIsNumberedInPreOrder)
{
    const TypeRecord* object = Type("Object");
    ASSERT_EQ(object, &ClassType::Object);
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    // The count includes the type itself, so a leaf has 1 and Object has itself plus 88 others.
    EXPECT_EQ(object->descendantCount, 89u);
    EXPECT_EQ(m_Table->types[0], object);
    EXPECT_EQ(m_Table->count, 101u); // 89 object classes and 12 message parameter types

    // Every slot holds the record of its index, and each subtree is one contiguous range whose
    // size is the number of types that walk to it.
    for (uint32_t i = 0; i < m_Table->count; ++i)
    {
        const TypeRecord* type = m_Table->types[i];
        // Fatal, because a record in the wrong slot makes the remaining comparisons meaningless.
        ASSERT_EQ(type->runtimeTypeIndex, i) << type->className;
        uint32_t walking = 0;
        for (uint32_t j = 0; j < m_Table->count; ++j)
        {
            const TypeRecord* other = m_Table->types[j];
            // Adds 1 for each type that reaches this one, itself included. Since every pair is
            // compared, the fast test is checked for negative answers as well as positive ones.
            walking += WalksTo(other, type);
            EXPECT_EQ(other->IsDerivedFrom(type), WalksTo(other, type)) << other->className << " / " << type->className;
        }
        EXPECT_EQ(type->descendantCount, walking) << type->className;
    }
}

TEST_F(TypeManagerTest, SiblingsAreOrderedByClassName)
{
    for (uint32_t b = 0; b < m_Table->count; ++b)
    {
        const TypeRecord* base = m_Table->types[b];
        // Reset for each base, since the name order holds only among children of the same parent.
        // The scan runs in index order, so each child is compared with the sibling numbered just
        // before it.
        const char* previous = nullptr;
        for (uint32_t i = 0; i < m_Table->count; ++i)
        {
            const TypeRecord* child = m_Table->types[i];
            if (child->base != base)
                continue;
            if (previous)
            {
                // Strictly less, so two siblings with the same name would fail as well.
                EXPECT_LT(std::strcmp(previous, child->className), 0) << "children of " << base->className;
            }
            previous = child->className;
        }
    }
    const TypeRecord* behaviour = Type("Behaviour");
    // In pre-order the first child comes directly after its parent, and Animation sorts first
    // among Behaviour's children. Later siblings follow only after the whole subtree of the one
    // before.
    EXPECT_EQ(Type("Animation")->runtimeTypeIndex, behaviour->runtimeTypeIndex + 1);
    EXPECT_LT(Type("Animation")->runtimeTypeIndex, Type("Animator")->runtimeTypeIndex);
    EXPECT_LT(Type("Animator")->runtimeTypeIndex, Type("AudioBehaviour")->runtimeTypeIndex);
}

TEST_F(TypeManagerTest, IsATestSpotChecks)
{
    const struct
    {
        const char* type;
        const char* base;
        bool derives;
    } cases[] = {
        {"Cubemap", "Texture", true},   {"Texture2D", "NamedObject", true}, {"RectTransform", "Component", true},
        {"MeshRenderer", "Renderer", true}, {"MeshRenderer", "Behaviour", false}, {"AudioSource", "AudioBehaviour", true},
        {"Transform", "RectTransform", false}, {"GameObject", "Component", false}, {"Object", "Object", true},
        {"int", "Object", false},
    };
    for (const auto& c : cases)
    {
        const TypeRecord* type = Type(c.type);
        const TypeRecord* base = Type(c.base);
        ASSERT_TRUE(type && base) << c.type << " " << c.base;
        // Pre-order makes this a range test: a type derives from a base when its index lies from 0
        // to descendantCount - 1 above the base's. Texture's subtree has 9 types, so offsets 0 to
        // 8 qualify. Object passes against itself with offset 0, while "int" lies outside Object's
        // range of 0 to 88.
        EXPECT_EQ(IsDerivedFromRuntimeIndex(type->runtimeTypeIndex, base->runtimeTypeIndex, base->descendantCount), c.derives)
            << c.type << " is a " << c.base;
    }
}

TEST_F(TypeManagerTest, RegistrationOrderDoesNotChangeTheIndices)
{
    // The numbers are copied out now because the second manager writes its own indices into the
    // same live records.
    std::map<std::string, std::pair<uint32_t, uint32_t>> first;
    for (uint32_t i = 0; i < m_Table->count; ++i)
        first[m_Table->types[i]->className] = {i, m_Table->types[i]->descendantCount};

    RuntimeTypeTable table;
    TypeManager reversed(table, kMemBaseObject);
    const RegisteredClassInfo* rows = GetRegisteredClasses();
    // Rows go in last to first, and Object, the root, only after the loop. Rows derived from
    // Object therefore name a base that is not registered yet, so links can be resolved only in
    // InitializeAllTypes.
    for (int i = kRegisteredClassCount - 1; i >= 0; --i)
    {
        TypeRegistration registration;
        registration.image.base = rows[i].baseRecord;
        registration.image.className = rows[i].className;
        registration.image.persistentTypeID = rows[i].persistentTypeID;
        registration.image.isAbstract = rows[i].isAbstract;
        registration.liveRecord = rows[i].liveRecord;
        reversed.RegisterType(registration);
    }
    RegisterObjectType(reversed);
    ASSERT_TRUE(reversed.InitializeAllTypes());
    // The message parameter types are left out here, which makes it 89 rather than 101. The
    // indices can still be compared, because Object's subtree takes 0 to 88 in both tables.
    EXPECT_EQ(table.count, 89u);
    for (uint32_t i = 0; i < table.count; ++i)
    {
        // A name missing from the map would be inserted as {0, 0} and then fail the count check,
        // since a numbered type counts at least itself.
        const auto& expected = first[table.types[i]->className];
        EXPECT_EQ(expected.first, i) << table.types[i]->className;
        EXPECT_EQ(expected.second, table.types[i]->descendantCount) << table.types[i]->className;
    }
}

TEST_F(TypeManagerTest, FindAllDerivedClasses)
{
    dynamic_array<const TypeRecord*> concrete(kMemTempAlloc);
    // With the last argument true, abstract types are left out: 74 of the 89 object classes
    // remain.
    m_Manager->FindAllDerivedClasses(Type("Object"), concrete, true);
    EXPECT_EQ(concrete.size(), 74u);
    for (const TypeRecord* type : concrete)
    {
        EXPECT_FALSE(type->isAbstract) << type->className;
        EXPECT_TRUE(type->IsDerivedFrom(&ClassType::Object)) << type->className;
    }

    dynamic_array<const TypeRecord*> textures(kMemTempAlloc);
    m_Manager->FindAllDerivedClasses(Type("Texture"), textures, false);
    ASSERT_EQ(textures.size(), 9u);
    EXPECT_EQ(textures[0], Type("Texture")); // the type itself first, then in index order
    for (size_t i = 1; i < textures.size(); ++i)
        EXPECT_LT(textures[i - 1]->runtimeTypeIndex, textures[i]->runtimeTypeIndex);

    dynamic_array<const TypeRecord*> sealed(kMemTempAlloc);
    // A class with nothing below it still returns itself.
    m_Manager->FindAllDerivedClasses(Type("Camera"), sealed, true);
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(sealed[0], Type("Camera"));

    dynamic_array<const TypeRecord*> abstractLeaf(kMemTempAlloc);
    // An abstract class without derived classes leaves nothing once abstract types are filtered
    // out. A null base also gives an empty result.
    m_Manager->FindAllDerivedClasses(Type("GUIElement"), abstractLeaf, true);
    EXPECT_TRUE(abstractLeaf.empty());
    m_Manager->FindAllDerivedClasses(nullptr, abstractLeaf, false);
    EXPECT_TRUE(abstractLeaf.empty());
}

TEST_F(TypeManagerTest, LookupsByNameAndPersistentID)
{
    EXPECT_EQ(Type("GameObject"), &ClassType::GameObject);
    // Name lookup is case-sensitive unless the second argument is true.
    EXPECT_EQ(Type("gameobject"), nullptr);
    EXPECT_EQ(m_Manager->FindTypeByName("gameobject", true), &ClassType::GameObject);
    EXPECT_EQ(m_Manager->FindTypeByName("RECTTRANSFORM", true), &ClassType::RectTransform);
    EXPECT_EQ(m_Manager->FindTypeByName("NoSuchClass", true), nullptr);
    EXPECT_EQ(m_Manager->FindTypeByName(nullptr), nullptr);

    EXPECT_EQ(m_Manager->FindTypeByPersistentID(1), &ClassType::GameObject);
    EXPECT_EQ(m_Manager->FindTypeByPersistentID(687078895), &ClassType::SpriteAtlas);
    EXPECT_EQ(m_Manager->FindTypeByPersistentID(100011), &MessageParameterType::Void);
    EXPECT_EQ(m_Manager->FindTypeByPersistentID(7777), nullptr);

    EXPECT_STREQ(ClassType::Component.classNamespace, "Ondrel");
    EXPECT_STREQ(ClassType::RectTransform.classNamespace, "UI");
    EXPECT_STREQ(ClassType::TextMesh.classNamespace, "TextRenderingPrivate");
    EXPECT_STREQ(ClassType::EditorExtension.module, "Core");
    EXPECT_TRUE(ClassType::EditorExtension.isAbstract);
    EXPECT_EQ(ClassType::EditorExtension.persistentTypeID, 18);
    EXPECT_EQ(MessageParameterType::Float.size, 0);
    // Without a base these types are roots of their own, which keeps them out of Object's subtree.
    EXPECT_EQ(MessageParameterType::Float.base, nullptr);
}

TEST_F(TypeManagerTest, PlaceholdersForUnregisteredIDsAreCreatedOnce)
{
    const TypeRecord* placeholder = m_Manager->FindOrCreateUnregisteredType(4242);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->className, "[UNREGISTERED]");
    EXPECT_EQ(placeholder->size, -1);
    EXPECT_EQ(placeholder->persistentTypeID, 4242);
    // A placeholder has a record but no slot in the type table, so code that indexes by
    // runtimeTypeIndex must check for the unassigned value first.
    EXPECT_EQ(placeholder->runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
    EXPECT_EQ(m_Manager->FindOrCreateUnregisteredType(4242), placeholder);
    EXPECT_NE(m_Manager->FindOrCreateUnregisteredType(4243), placeholder);
    // Placeholders are kept apart from registered types: the plain lookup still finds nothing for
    // an ID that has one.
    EXPECT_EQ(m_Manager->FindTypeByPersistentID(4242), nullptr);
}

TEST_F(TypeManagerTest, PlaceholderRequestsFromSeveralThreadsShareOneRecordPerID)
{
    constexpr int kThreads = 4;
    constexpr int kIDs = 200;
    // Each thread writes only to its own row, so the array itself needs no lock.
    const TypeRecord* seen[kThreads][kIDs] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // 7 and 200 share no factor, so each thread asks for all 200 IDs exactly once, in an
            // order shifted by thread. ID 90013 is the first request of thread 1 but comes at i =
            // 59 in thread 0, since 59 * 7 = 413 and 413 % 200 = 13.
            for (int i = 0; i < kIDs; ++i)
                seen[t][i] = m_Manager->FindOrCreateUnregisteredType(90000 + (i * 7 + t * 13) % kIDs);
        });
    // All threads must be joined before their results are read.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kIDs; ++i)
    {
        const TypeRecord* expected = m_Manager->FindOrCreateUnregisteredType(90000 + i);
        EXPECT_EQ(expected->persistentTypeID, 90000 + i);
        for (int t = 0; t < kThreads; ++t)
        {
            const TypeRecord* record = seen[t][i];
            // Looks the ID up again by the record's own value, since seen[t][i] does not hold ID
            // 90000 + i. If two threads had each created a record for one ID, one of the pointers
            // would differ here.
            EXPECT_EQ(record, m_Manager->FindOrCreateUnregisteredType(record->persistentTypeID));
        }
    }
}

TEST_F(TypeManagerTest, ConflictingPersistentIDIsReportedAndTheLaterRegistrationWins)
{
    // Static because m_Manager keeps a pointer to it and is destroyed only after the test body has
    // returned.
    static TypeRecord impostor;
    TypeRegistration registration;
    registration.image.base = &ClassType::Object;
    registration.image.className = "Impostor";
    // 2 is already the ID of Component, which sets off the conflict.
    registration.image.persistentTypeID = 2;
    registration.liveRecord = &impostor;
    {
        ConsoleCapture capture;
        m_Manager->RegisterType(registration);
        EXPECT_NE(capture.console.find("ClassID 2 (Impostor) conflicts with that of another class (Component). Please resolve the conflict."),
                  std::string::npos)
            << capture.console;
    }
    EXPECT_EQ(m_Manager->FindTypeByPersistentID(2), &impostor);
    EXPECT_EQ(Type("Component"), &ClassType::Component); // the name map keeps one record per name
    EXPECT_EQ(Type("Impostor"), &impostor);
}

TEST_F(TypeManagerTest, ClassCallbacksRunInPersistentIDOrder)
{
    const RegisteredClassInfo* rows = GetRegisteredClasses();
    // The implementations are attached to the shared live records, so the originals are saved
    // here. They are put back before the first assertion, because a failed ASSERT returns at once
    // and would leave the recording callbacks in place for later tests.
    ClassImplementation saved[kRegisteredClassCount];
    for (int i = 0; i < kRegisteredClassCount; ++i)
        saved[i] = GetClassImplementation(*rows[i].liveRecord);
    AttachRecordingCallbacks(std::make_integer_sequence<int, kRegisteredClassCount>());

    // Uses a new manager, registered after the recording callbacks are attached, because the
    // fixture's manager took in its classes before that. InitializeAllTypes is not called, so
    // running the callbacks does not depend on the numbering.
    RuntimeTypeTable table;
    TypeManager manager(table, kMemBaseObject);
    RegisterObjectType(manager);
    RegisterAllClasses(manager);
    g_CallbackLog.clear();
    manager.CallInitializeClassCallbacks();
    manager.CallPostInitializeClassCallbacks();
    manager.CallCleanupClassCallbacks();
    for (int i = 0; i < kRegisteredClassCount; ++i)
        AttachClassImplementation(*rows[i].liveRecord, saved[i]);

    std::vector<int> init, post, cleanup;
    for (const auto& [row, phase] : g_CallbackLog)
    {
        std::vector<int>& list = phase == 'I' ? init : phase == 'P' ? post : cleanup;
        list.push_back(rows[row].persistentTypeID);
    }
    g_CallbackLog.clear();

    // Only the callbacks the class list names are registered.
    int expectedInit = 0, expectedCleanup = 0;
    for (int i = 0; i < kRegisteredClassCount; ++i)
    {
        expectedInit += (rows[i].callbacks & kClassInitialize) != 0;
        expectedCleanup += (rows[i].callbacks & kClassCleanup) != 0;
    }
    // Fatal, because the checks below read the first five elements and both ends of these lists.
    ASSERT_EQ(init.size(), static_cast<size_t>(expectedInit));
    ASSERT_EQ(cleanup.size(), static_cast<size_t>(expectedCleanup));
    EXPECT_EQ(std::vector<int>(init.begin(), init.begin() + 5), (std::vector<int>{1, 4, 8, 11, 13}));
    EXPECT_EQ(init.back(), 300);
    EXPECT_TRUE(std::is_sorted(init.begin(), init.end()));
    EXPECT_EQ(post, (std::vector<int>{25, 104, 129}));
    EXPECT_EQ(cleanup.front(), 300);
    EXPECT_EQ(cleanup.back(), 1);
    // Read from the back the list must ascend, so cleanup runs in descending ID order, the reverse
    // of initialization.
    EXPECT_TRUE(std::is_sorted(cleanup.rbegin(), cleanup.rend()));
    EXPECT_NE(std::find(cleanup.begin(), cleanup.end(), 93), cleanup.end()); // cleanup-only class
    EXPECT_EQ(std::find(init.begin(), init.end(), 93), init.end());
}

TEST_F(TypeManagerTest, AttributeLookupsMarkTheTypesThatCarryTheAttribute)
{
    TypeAttributeLookup lookup(&TypeAttributeType::NoReferenceScan);
    // SetUp numbered the types before this lookup existed, so the types are initialized again
    // before the lookup is asked anything.
    ASSERT_TRUE(m_Manager->InitializeAllTypes());
    std::vector<std::string> marked;
    for (uint32_t i = 0; i < m_Table->count; ++i)
    {
        if (lookup.HasAttribute(i))
            marked.push_back(m_Table->types[i]->className);
    }
    // The names were collected in index order; sorting them lets the expected list be
    // alphabetical.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string>{"NetworkManager", "PreloadData", "RenderTexture", "ResourceManager", "TagManager", "Texture", "Texture2D"}));
    // An attribute is not inherited: Texture carries it, but Cubemap, which derives from Texture,
    // does not.
    EXPECT_FALSE(lookup.HasAttribute(Type("Cubemap")));
    // An index beyond the table's capacity gives false and is not an error.
    EXPECT_FALSE(lookup.HasAttribute(RuntimeTypeTable::kMaxRuntimeTypes + 5));
}

TEST(TypeManagerCapacity, MoreTypesThanTheTableHoldsAreRefused)
{
    // With Object this makes 11 types more than the table can hold.
    constexpr int kTypes = RuntimeTypeTable::kMaxRuntimeTypes + 10;
    static TypeRecord records[kTypes];
    RuntimeTypeTable table;
    TypeManager manager(table, kMemBaseObject);
    RegisterObjectType(manager);
    for (int i = 0; i < kTypes; ++i)
    {
        TypeRegistration registration;
        registration.image.base = &ClassType::Object;
        registration.image.className = "Synthetic";
        // The records share one name but have distinct IDs, so no ID conflicts arise among them.
        registration.image.persistentTypeID = 5000 + i;
        registration.liveRecord = &records[i];
        manager.RegisterType(registration);
    }
    // Capture starts after registration, so only the output of InitializeAllTypes is searched.
    ConsoleCapture capture;
    EXPECT_FALSE(manager.InitializeAllTypes());
    EXPECT_NE(capture.console.find("Too many types registered"), std::string::npos);
    // Refusal is all or nothing: the table stays empty and the records checked below, from Object
    // to the last one registered, have no index.
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(ClassType::Object.runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
    EXPECT_EQ(records[kTypes - 1].runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
}
