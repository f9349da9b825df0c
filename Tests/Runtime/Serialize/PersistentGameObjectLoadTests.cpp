// Loading game objects, components and transforms through the persistent manager, where objects
// refer to objects that the same batch reads later, in the same file or in another one.
#include "Runtime/Serialize/PersistentManager.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
struct StoredReference
{
    int32_t fileID;
    int64_t pathID;
};

class PersistentGameObjectLoadTest : public ObjectModelTest::ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelTest::ObjectModelFixture::SetUp();
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "gameobjectloadXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        GenerateTypeTree(*MakeGameObject("layout", false, false), m_GameObjectTree, 0);
        GenerateTypeTree(*Make<Transform>(ClassType::Transform), m_TransformTree, 0);
        GenerateTypeTree(*Make<ObjectModelTest::RecordingComponent>(ClassType::MeshFilter), m_ComponentTree, 0);
    }
    void TearDown() override
    {
        m_Manager.reset();
        ObjectModelTest::ObjectModelFixture::TearDown();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }
    int32_t IDOf(const std::string& name, int64_t pathID) { return m_Manager->PathAndPathIDToInstanceID(core::string(PathOf(name).c_str()), pathID); }

    static void PutReference(const SerializedFileBuilder& b, std::vector<uint8_t>& out, StoredReference reference)
    {
        b.Put<int32_t>(out, reference.fileID);
        b.Put<int64_t>(out, reference.pathID);
    }

    // A file of one game object (path id 1) with a Transform (2) and a component (3), stored in
    // that order, so that the game object names both before either is read. The transform's
    // father and children are given as stored references.
    void WriteGameObjectFile(const std::string& name, const std::string& external, StoredReference father, std::vector<StoredReference> children)
    {
        SerializedFileBuilder b;
        for (auto [classID, tree] : {std::pair<int32_t, const TypeTree*>{1, &m_GameObjectTree}, {4, &m_TransformTree}, {33, &m_ComponentTree}})
        {
            BuilderType type;
            type.classID = classID;
            type.tree = tree;
            b.types.push_back(type);
        }
        BuilderObject go, transform, component;
        go.pathID = 1;
        go.type = 0;
        b.Put<int32_t>(go.bytes, 2);
        PutReference(b, go.bytes, {0, 2});
        PutReference(b, go.bytes, {0, 3});
        b.Put<uint32_t>(go.bytes, 3); // layer
        b.Put<int32_t>(go.bytes, static_cast<int32_t>(name.size()));
        go.bytes.insert(go.bytes.end(), name.begin(), name.end());
        while (go.bytes.size() % 4 != 0)
            go.bytes.push_back(0);
        b.Put<uint16_t>(go.bytes, 0);
        go.bytes.push_back(1);

        transform.pathID = 2;
        transform.type = 1;
        PutReference(b, transform.bytes, {0, 1});
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f})
            b.Put<float>(transform.bytes, value);
        b.Put<int32_t>(transform.bytes, static_cast<int32_t>(children.size()));
        for (StoredReference child : children)
            PutReference(b, transform.bytes, child);
        PutReference(b, transform.bytes, father);

        component.pathID = 3;
        component.type = 2;
        PutReference(b, component.bytes, {0, 1});
        b.objects = {go, transform, component};

        BuilderExternal other;
        other.pathName = PathOf(external);
        b.externals.push_back(other);
        const std::vector<uint8_t> bytes = b.Build();
        std::ofstream out(PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    template <class T>
    T* Loaded(const std::string& name, int64_t pathID)
    {
        const int32_t id = IDOf(name, pathID);
        m_Owned.push_back(id);
        return static_cast<T*>(GetInstanceIDMap()->Find(id));
    }

    std::string m_Folder;
    TypeTree m_GameObjectTree, m_TransformTree, m_ComponentTree;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(PersistentGameObjectLoadTest, ReferencesToObjectsReadLaterResolveThroughPlaceholders)
{
    // a's transform hangs below b's, which lists it as its child.
    WriteGameObjectFile("a.assets", "b.assets", {1, 2}, {});
    WriteGameObjectFile("b.assets", "a.assets", {0, 0}, {{1, 2}});
    LogCapture log;
    EXPECT_FALSE(m_Manager->LoadFileCompletely(core::string(PathOf("a.assets").c_str())));
    EXPECT_FALSE(m_Manager->IsResolvingPlaceholders());
    EXPECT_EQ(0u, m_Manager->GetPendingCount());

    for (const char* file : {"a.assets", "b.assets"})
    {
        SCOPED_TRACE(file);
        GameObject* go = Loaded<GameObject>(file, 1);
        Transform* transform = Loaded<Transform>(file, 2);
        auto* component = Loaded<ObjectModelTest::RecordingComponent>(file, 3);
        ASSERT_NE(nullptr, go);
        ASSERT_NE(nullptr, transform);
        ASSERT_NE(nullptr, component);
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
    EXPECT_EQ(father, child->GetParent());
    ASSERT_EQ(1, father->GetChildrenCount());
    EXPECT_EQ(child, father->GetChild(0));
    EXPECT_EQ(0u, log.Entries().size());
}
} // namespace
