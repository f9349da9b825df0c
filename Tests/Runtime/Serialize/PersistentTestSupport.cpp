#include "Tests/Runtime/Serialize/PersistentTestSupport.h"

#include "Runtime/Serialize/SerializedFile.h"

void (*g_OnThingRead)(Object& object) = nullptr;
std::vector<std::string> g_AfterLoads;

namespace
{
const TypeRecord* const kBound[] = {&ClassType::Material, &ClassType::Texture2D, &ClassType::MonoBehaviour, &ClassType::GameObject, &ClassType::Transform};
const ObjectFactory kFactories[] = {&MaterialThing::Produce, &TextureThing::Produce, &BehaviourThing::Produce, &GameObjectThing::Produce, &TransformThing::Produce};
const int32_t kSizes[] = {sizeof(MaterialThing), sizeof(TextureThing), sizeof(BehaviourThing), sizeof(GameObjectThing), sizeof(TransformThing)};
}

TypeTree ThingTree(const TypeRecord& record)
{
    Object* object = Object::Produce(&record, &record, 0, kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    DeleteObjectInternal(object);
    return tree;
}

void ObjectModelFixture::SetUp()
{
    for (int i = 0; i < 5; ++i)
    {
        m_Saved[i] = GetClassImplementation(*kBound[i]);
        ClassImplementation implementation = m_Saved[i];
        implementation.factory = kFactories[i];
        implementation.size = kSizes[i];
        AttachClassImplementation(*kBound[i], implementation);
    }
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    m_PreviousPersistent = SetObjectPersistentManager(nullptr);
    g_OnThingRead = nullptr;
    g_AfterLoads.clear();
}

void ObjectModelFixture::TearDown()
{
    g_OnThingRead = nullptr;
    SetObjectPersistentManager(m_PreviousPersistent);
    CleanupObjectClass();
    for (int i = 0; i < 5; ++i)
        AttachClassImplementation(*kBound[i], m_Saved[i]);
}
