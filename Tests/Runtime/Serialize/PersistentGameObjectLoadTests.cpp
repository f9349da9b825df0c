// Loading game objects, components and transforms through the persistent manager, where objects
// refer to objects that the same batch reads later, in the same file or in another one.
#include "Runtime/Serialize/PersistentManager.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
// A reference as the file stores it. File id 0 means the file itself and 1 the first entry in its
// list of externals, so {1, 2} is path id 2 in the other file. {0, 0} refers to nothing.
struct StoredReference
{
    int32_t fileID;
    int64_t pathID;
};

// How a file stores its objects: the format version and byte order, and two layouts that differ
// from the current ones, so that the converting reader reads them.
struct StoredForm
{
    // The default is above 16, the version from which objects name their type by an index into the
    // type list.
    uint32_t version = 17;
    bool bigEndian = false;
    bool componentPairs = false;      // the game object's class version 4: (int, reference) pairs
    bool transformExtraField = false; // a trailing transform field the class no longer has
};

// The game object layout of class version 4.
struct GameObjectVersion4Layout
{
    // Exists to describe a layout. The values stored in the test files are written by hand in
    // WriteGameObjectFile and have to follow the same field order.
    std::vector<std::pair<SInt32, PPtr<Component>>> components;
    static const char* GetTypeString() { return "GameObject"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(4);
        t.Transfer(components, "m_Component");
        UInt32 layer = 0;
        // A local is enough for this and the later fields, because building a type tree needs the
        // types, names and order and not the values.
        t.Transfer(layer, "m_Layer");
        core::string name;
        t.Transfer(name, "m_Name");
        UInt16 tag = 0;
        t.Transfer(tag, "m_Tag");
        bool active = false;
        t.Transfer(active, "m_IsActive");
    }
};

class PersistentGameObjectLoadTest : public ObjectModelTest::ObjectModelFixture
{
protected:
    // Prepares the type trees once per test from live objects, so that the files written later
    // match the current classes, plus two altered trees that do not.
    void SetUp() override
    {
        ObjectModelTest::ObjectModelFixture::SetUp();
        CreateFileSystem();
        // mkdtemp replaces the six X characters in place with a unique ending, so the pattern has
        // to be a writable string that ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "gameobjectloadXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        // Each test gets its own manager, so no file or object id is carried over from the test
        // before.
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        GenerateTypeTree(*MakeGameObject("layout", false, false), m_GameObjectTree, 0);
        GenerateTypeTree(*Make<Transform>(ClassType::Transform), m_TransformTree, 0);
        GenerateTypeTree(*Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter), m_ComponentTree, 0);
        GameObjectVersion4Layout version4;
        TypeTreeBuildTransfer build(m_GameObjectVersion4Tree, 0, &version4, sizeof(version4));
        build.Transfer(version4, "Base");
        // The copy has to be made after the transform tree has been generated. Only the copy gets
        // the extra field, and the original goes on matching the class.
        m_LongerTransformTree = m_TransformTree;
        // A child added to the root comes last, which is why WriteGameObjectFile puts the extra
        // value at the very end of the transform's bytes.
        const TypeTreeCursor extra = m_LongerTransformTree.AddChild(m_LongerTransformTree.Root());
        m_LongerTransformTree.SetNodeType(extra.GetPosition(), "int");
        m_LongerTransformTree.SetNodeName(extra.GetPosition(), "m_RootOrder");
        // Has to agree with the four-byte integer that is written for this field.
        m_LongerTransformTree.NodeAt(extra.GetPosition()).m_ByteSize = 4;
    }
    void TearDown() override
    {
        // The manager goes first, before the fixture takes down the object system and before the
        // folder with its files is deleted.
        m_Manager.reset();
        ObjectModelTest::ObjectModelFixture::TearDown();
        // With an error code, a folder that can't be removed does not throw out of the teardown.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }
    // Turns a stored identity, file plus path id, into the id under which the loaded object is
    // registered. Loaded uses it to find objects after a load.
    int32_t IDOf(const std::string& name, int64_t pathID) { return m_Manager->PathAndPathIDToInstanceID(core::string(PathOf(name).c_str()), pathID); }

    // Twelve bytes, the file id in four and the path id in eight. They go through the builder so
    // that its byte order applies.
    static void PutReference(const SerializedFileBuilder& b, std::vector<uint8_t>& out, StoredReference reference)
    {
        b.Put<int32_t>(out, reference.fileID);
        b.Put<int64_t>(out, reference.pathID);
    }

    // A file of one game object (path id 1) with a Transform (2) and a component (3), stored in
    // that order, so that the game object names both before either is read. The transform's
    // father and children are given as stored references.
    void WriteGameObjectFile(const std::string& name, const std::string& external, StoredReference father, std::vector<StoredReference> children, StoredForm form = {})
    {
        SerializedFileBuilder b;
        b.version = form.version;
        b.bigEndian = form.bigEndian;
        // The tree goes into the file as the description of the bytes, so the form's switches must
        // choose the tree here and the matching bytes below together.
        const TypeTree* goTree = form.componentPairs ? &m_GameObjectVersion4Tree : &m_GameObjectTree;
        const TypeTree* transformTree = form.transformExtraField ? &m_LongerTransformTree : &m_TransformTree;
        // The order matters: the position in this list is the type index of the objects below, 0
        // for the game object, 1 for the transform and 2 for the component.
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{1, goTree}, {4, transformTree}, {33, &m_ComponentTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            b.types.push_back(type);
        }
        BuilderObject go, transform, component;
        go.pathID = 1;
        go.type = 0;
        // The number of entries in the component list that follows.
        b.Put<int32_t>(go.bytes, 2);
        for (StoredReference reference : {StoredReference{0, 2}, StoredReference{0, 3}})
        {
            // In the pair layout a class id precedes every reference, here 4 for the transform and
            // 33 for the other component.
            if (form.componentPairs)
                b.Put<int32_t>(go.bytes, reference.pathID == 2 ? 4 : 33); // "first", ignored
            PutReference(b, go.bytes, reference);
        }
        b.Put<uint32_t>(go.bytes, 3); // layer
        // A string is stored as its length and then its characters, without a closing zero.
        b.Put<int32_t>(go.bytes, static_cast<int32_t>(name.size()));
        go.bytes.insert(go.bytes.end(), name.begin(), name.end());
        // Pads the name so that the next field starts at a multiple of four. In the current layout
        // "self.assets" ends at byte 4 + 24 + 4 + 4 + 11 = 47 and gets one zero; "a.assets" ends
        // at 44 and gets none.
        while (go.bytes.size() % 4 != 0)
            go.bytes.push_back(0);
        b.Put<uint16_t>(go.bytes, 0);
        go.bytes.push_back(1);

        transform.pathID = 2;
        transform.type = 1;
        // The back reference to the game object, which has path id 1 in the same file.
        PutReference(b, transform.bytes, {0, 1});
        // Nothing in the bytes names a field, so these values have to come in exactly the order of
        // the transform's tree.
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f})
            b.Put<float>(transform.bytes, value);
        b.Put<int32_t>(transform.bytes, static_cast<int32_t>(children.size()));
        for (StoredReference child : children)
            PutReference(b, transform.bytes, child);
        // The father comes after the list of children. The two are written independently, so a
        // test can store a hierarchy whose halves disagree.
        PutReference(b, transform.bytes, father);
        if (form.transformExtraField)
            b.Put<int32_t>(transform.bytes, 7);

        component.pathID = 3;
        component.type = 2;
        // The component stores nothing but the reference to its game object.
        PutReference(b, component.bytes, {0, 1});
        if (form.version < 16)
        {
            // Older versions name an object's type by its class id.
            for (auto [object, classID] : {std::pair<BuilderObject*, int32_t>{&go, 1}, {&transform, 4}, {&component, 33}})
            {
                // Replaces the list index set above with the class id. This has to happen before
                // the objects are copied into the builder below.
                object->type = classID;
                object->classID = static_cast<uint16_t>(classID);
            }
        }
        b.objects = {go, transform, component};

        // The single external entry, so file id 1 in a stored reference means this file. The entry
        // is written even when no reference uses it, and the named file does not have to exist.
        BuilderExternal other;
        other.pathName = PathOf(external);
        b.externals.push_back(other);
        const std::vector<uint8_t> bytes = b.Build();
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // One file of several game objects, each with a Transform and nothing else: game object k
    // has path id 10k + 1 and its transform 10k + 2. Parents and children are given as indices
    // into the list (−1 for no parent), stored as they are, however wrong.
    struct StoredNode
    {
        std::string name;
        int father;
        std::vector<int> children;
    };
    void WriteHierarchyFile(const std::string& name, const std::vector<StoredNode>& nodes)
    {
        SerializedFileBuilder b;
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{1, &m_GameObjectTree}, {4, &m_TransformTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            b.types.push_back(type);
        }
        // Node 3 gives path id 32. An index beyond the list still gives a reference, and no object
        // in the file answers to it.
        auto transformOf = [](int k) { return StoredReference{0, 10 * k + 2}; };
        for (size_t k = 0; k < nodes.size(); ++k)
        {
            const StoredNode& node = nodes[k];
            BuilderObject go, transform;
            // Steps of ten keep the ids of a node readable: node 2 has game object 21 and
            // transform 22.
            go.pathID = 10 * static_cast<int64_t>(k) + 1;
            go.type = 0;
            b.Put<int32_t>(go.bytes, 1);
            PutReference(b, go.bytes, transformOf(static_cast<int>(k)));
            b.Put<uint32_t>(go.bytes, 0); // layer
            b.Put<int32_t>(go.bytes, static_cast<int32_t>(node.name.size()));
            go.bytes.insert(go.bytes.end(), node.name.begin(), node.name.end());
            while (go.bytes.size() % 4 != 0)
                go.bytes.push_back(0);
            b.Put<uint16_t>(go.bytes, 0);
            go.bytes.push_back(1);

            transform.pathID = 10 * static_cast<int64_t>(k) + 2;
            transform.type = 1;
            PutReference(b, transform.bytes, {0, go.pathID});
            for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
                b.Put<float>(transform.bytes, value);
            b.Put<int32_t>(transform.bytes, static_cast<int32_t>(node.children.size()));
            for (int child : node.children)
                PutReference(b, transform.bytes, transformOf(child));
            // A negative index stands for no parent and is stored as the empty reference.
            PutReference(b, transform.bytes, node.father >= 0 ? transformOf(node.father) : StoredReference{0, 0});
            b.objects.push_back(go);
            b.objects.push_back(transform);
        }
        const std::vector<uint8_t> bytes = b.Build();
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Finds an object by its place in a file and adds its id to the list of owned ids. Some tests
    // call it for that entry alone and drop the result. The cast checks nothing, so T must fit the
    // path id; for an object that is not loaded the result is null.
    template <class T>
    T* Loaded(const std::string& name, int64_t pathID)
    {
        const int32_t id = IDOf(name, pathID);
        m_Owned.push_back(id);
        return static_cast<T*>(GetInstanceIDMap()->Find(id));
    }

    std::string m_Folder;
    TypeTree m_GameObjectTree, m_TransformTree, m_ComponentTree;
    TypeTree m_GameObjectVersion4Tree, m_LongerTransformTree;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(PersistentGameObjectLoadTest, ReferencesToObjectsReadLaterResolveThroughPlaceholders)
{
    // a's transform hangs below b's, which lists it as its child.
    WriteGameObjectFile("a.assets", "b.assets", {1, 2}, {});
    // Seen from b, file id 1 is a, so the child {1, 2} is a's transform. The pair refers to each
    // other across the files, and whichever is read first names an object that does not exist yet.
    WriteGameObjectFile("b.assets", "a.assets", {0, 0}, {{1, 2}});
    LogCapture log;
    // Only a is requested, yet b's objects are expected as well, because a's transform refers to
    // one of them. A result of false means that the load succeeded.
    EXPECT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("a.assets").c_str())));
    EXPECT_FALSE(m_Manager->IsResolvingPlaceholders());
    // Nothing may be left waiting after the load, or an object would have been created but not
    // finished.
    EXPECT_EQ(0u, m_Manager->GetPendingCount());
    // The stored layouts are the current ones: every object took the plain reader.
    for (const SerializedFile::TypeEntry& type : m_Manager->GetSerializedFile(core::string(PathOf("a.assets").c_str()))->GetTypes())
        EXPECT_EQ(0, type.comparisonState);

    for (const char* file : {"a.assets", "b.assets"})
    {
        SCOPED_TRACE(file);
        GameObject* go = Loaded<GameObject>(file, 1);
        Transform* transform = Loaded<Transform>(file, 2);
        auto* component = Loaded<ObjectModelTest::RecordingComponent>(file, 3);
        ASSERT_NE(nullptr, go);
        ASSERT_NE(nullptr, transform);
        ASSERT_NE(nullptr, component);
        // Both entries must be there before they are fetched by index.
        ASSERT_EQ(2, go->GetComponentCount());
        EXPECT_EQ(transform, go->GetComponentPtrAtIndex(0));
        EXPECT_EQ(component, go->GetComponentPtrAtIndex(1));
        EXPECT_EQ(ClassType::MeshFilter.runtimeTypeIndex, go->GetComponentPairAtIndex(1).typeIndex);
        EXPECT_EQ(go, transform->GetGameObject());
        EXPECT_EQ(go, component->GetGameObject());
        EXPECT_EQ(3u, go->GetLayer());
        EXPECT_STREQ(file, go->GetName());
        EXPECT_EQ(1, component->reads) << "every object is read once";
    }
    Transform* child = Loaded<Transform>("a.assets", 2);
    Transform* father = Loaded<Transform>("b.assets", 2);
    // The link is checked from both ends, since each file stores only its own half of it.
    EXPECT_EQ(father, child->GetParent());
    ASSERT_EQ(1, father->GetChildrenCount());
    EXPECT_EQ(child, father->GetChild(0));
    // An empty log shows that no reference was reported as missing or of the wrong type on the
    // way.
    EXPECT_EQ(0u, log.Entries().size());
}

TEST_F(PersistentGameObjectLoadTest, LegacyTreesKeepIntegerFieldsAndCrossFileReferences)
{
    // Recursive type trees name 32-bit integers "SInt32" and "UInt32". The older layouts send the
    // game object and the transform through the converting reader, which must still find the
    // layer and every reference's file id: a lost file id would hang a's transform below its own.
    const struct
    {
        uint32_t version;
        bool bigEndian;
    } cases[] = {{9, false}, {9, true}, {11, false}, {11, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.bigEndian ? " big-endian" : ""));
        // The manager lives through all four cases, so each needs file names of its own, such as
        // "a9be.assets"; a repeated name would meet a file that is already loaded.
        const std::string a = "a" + std::to_string(c.version) + (c.bigEndian ? "be" : "le") + ".assets";
        const std::string b = "b" + a;
        StoredForm form;
        form.version = c.version;
        form.bigEndian = c.bigEndian;
        // Both altered layouts are switched on, so neither the game object nor the transform
        // matches its current class. The component's layout stays as it is.
        form.componentPairs = true;
        form.transformExtraField = true;
        WriteGameObjectFile(a, b, {1, 2}, {}, form);
        WriteGameObjectFile(b, a, {0, 0}, {{1, 2}});
        LogCapture log;
        ASSERT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf(a).c_str())));

        SerializedFile* file = m_Manager->GetSerializedFile(core::string(PathOf(a).c_str()));
        ASSERT_NE(nullptr, file);
        // State 1 marks a stored layout that differs from the current one. Without this check the
        // test could pass through the plain reader and prove nothing about the converting one.
        for (int type : {0, 1})
            EXPECT_EQ(1, file->GetTypes()[static_cast<size_t>(type)].comparisonState) << "type " << type << " read by its stored tree";
        GameObject* go = Loaded<GameObject>(a, 1);
        Transform* child = Loaded<Transform>(a, 2);
        auto* component = Loaded<ObjectModelTest::RecordingComponent>(a, 3);
        Transform* father = Loaded<Transform>(b, 2);
        // The result is not needed; the call puts the object's id on the list of owned ids.
        Loaded<GameObject>(b, 1);
        Loaded<ObjectModelTest::RecordingComponent>(b, 3);
        ASSERT_NE(nullptr, go);
        ASSERT_NE(nullptr, father);
        // The stored layer is 3, so a field that was not matched by its type name would show up
        // here as a different value.
        EXPECT_EQ(3u, go->GetLayer());
        EXPECT_STREQ(a.c_str(), go->GetName());
        ASSERT_EQ(2, go->GetComponentCount());
        EXPECT_EQ(child, go->GetComponentPtrAtIndex(0));
        EXPECT_EQ(component, go->GetComponentPtrAtIndex(1));
        EXPECT_EQ(go, child->GetGameObject());
        // The father's file id is 1. Read as 0, the same reference would point to path id 2 in a's
        // own file, which is the child itself.
        EXPECT_EQ(father, child->GetParent());
        ASSERT_EQ(1, father->GetChildrenCount());
        EXPECT_EQ(child, father->GetChild(0));
        EXPECT_EQ(0u, log.Entries().size());
    }
}
TEST_F(PersistentGameObjectLoadTest, ATransformStoredAsItsOwnParentLoadsAsARoot)
{
    // The father {0, 2} is the path id of this very transform. The external file is named but not
    // written, as no reference uses it.
    WriteGameObjectFile("self.assets", "none.assets", {0, 2}, {});
    LogCapture log;
    ASSERT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("self.assets").c_str())));
    Loaded<GameObject>("self.assets", 1);
    Loaded<ObjectModelTest::RecordingComponent>("self.assets", 3);
    Transform* transform = Loaded<Transform>("self.assets", 2);
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(nullptr, transform->GetParent());
    // The self reference is dropped with exactly one message, and the transform itself is still
    // loaded.
    EXPECT_EQ(1u, log.Count("Transform names itself as its parent; it is loaded without one"));
}

TEST_F(PersistentGameObjectLoadTest, AParentCycleIsRefusedWithOneErrorAndTheRestOfTheFileLoads)
{
    // A's parent is B, B's is C and C's is A; D hangs below A and E stands alone, naming a child
    // the file does not hold (this load checks no consistency before the objects' after-load).
    WriteHierarchyFile("cycle.assets", {{"A", 1, {2, 3}}, {"B", 2, {0}}, {"C", 0, {1}}, {"D", 0, {}}, {"E", -1, {9}}});
    LogCapture log;
    ASSERT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("cycle.assets").c_str())));
    std::vector<Transform*> transforms;
    // Visits all five nodes, with the game object at 10k + 1 and the transform at 10k + 2. The
    // assertion comes before the checks below use the pointers.
    for (int k = 0; k < 5; ++k)
    {
        Loaded<GameObject>("cycle.assets", 10 * k + 1);
        transforms.push_back(Loaded<Transform>("cycle.assets", 10 * k + 2));
        ASSERT_NE(nullptr, transforms.back()) << k;
    }
    // All three links of the circle are cut, not just one, so the result does not depend on where
    // the circle was noticed.
    for (int k : {0, 1, 2})
        EXPECT_EQ(nullptr, transforms[k]->GetParent()) << "member " << k << " of the cycle is loaded as a root";
    EXPECT_EQ(transforms[0], transforms[3]->GetParent()) << "D stays below A";
    // A stored the children C and D. C was part of the circle and is gone, which leaves D as the
    // only child, now at index 0.
    ASSERT_EQ(1, transforms[0]->GetChildrenCount());
    EXPECT_EQ(transforms[3], transforms[0]->GetChild(0));
    for (int k : {1, 2})
        EXPECT_EQ(0, transforms[k]->GetChildrenCount());
    // E's one child has index 9 and so path id 92, which no object has. The entry is removed and E
    // stays a root without children.
    EXPECT_EQ(nullptr, transforms[4]->GetParent());
    EXPECT_EQ(0, transforms[4]->GetChildrenCount());
    // Two messages in all, one for E's missing child and one for the whole circle, not one for
    // each of its members.
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ(1u, log.Count("CheckConsistency: Transform child can't be loaded"));
    ASSERT_EQ(1u, log.CountContaining("run in a circle"));
    for (const CapturedLog& entry : log.Entries())
    {
        // Passes over the message about E, which names none of the circle's members.
        if (entry.message.find("run in a circle") == std::string::npos)
            continue;
        for (const char* name : {"'A'", "'B'", "'C'"})
            EXPECT_NE(std::string::npos, entry.message.find(name)) << entry.message;
        // D hangs below the circle without being part of it, so the message must not name it.
        EXPECT_EQ(std::string::npos, entry.message.find("'D'")) << entry.message;
    }
}
} // namespace
