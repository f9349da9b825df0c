// ScriptableObject creation through the script harness: CreateInstance of good, abstract and
// component classes and of null, and the plain-constructor warning with and without a namespace.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using OndrelEngine::ScriptableObject;
using ScriptEventsFixture::GlobalAsset;
using ScriptEventsFixture::NamedAsset;

class ScriptableObjectApi : public ObjectModelTest
{
protected:
    // Destroys what a test made, so the harness's tear-down finds only its own objects.
    void Release(mr::Ref<ScriptableObject> made)
    {
        if (Object* native = NativeOf(made))
            DeleteObjectInternal(native);
    }
};

TEST_F(ScriptableObjectApi, CreateInstanceMakesABoundScriptObject)
{
    EXPECT_FALSE(ScriptableObject::CreateInstance(nullptr));

    harness.TakeEvents();
    mr::Ref<ScriptableObject> made = ScriptableObject::CreateInstance(mr::TypeOf<NamedAsset>());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetClass() == mr::ClassOf<NamedAsset>());
    MonoBehaviour* native = static_cast<MonoBehaviour*>(NativeOf(made));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetGameObject(), nullptr);
    EXPECT_TRUE(native->IsScriptableObjectScript());
    EXPECT_EQ(native->GetInstance(), made.ObjectStart());
    // One managed instance, constructed once, and no warning on this path.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"NamedAsset.ctor"});
    EXPECT_FALSE(LogContains("must be instantiated"));

    mr::Ref<NamedAsset> typed = ScriptableObject::CreateInstance<NamedAsset>();
    EXPECT_TRUE(typed);
    Release(made);
    Release(typed);
}

TEST_F(ScriptableObjectApi, UnusableClassesGiveNullWithTheBindingError)
{
    struct Row
    {
        const char* name;
        mr::Ref<System::Type> type;
        const char* error;
    };
    const Row rows[] = {
        {"abstract", mr::TypeOf<ScriptEventsFixture::AbstractAsset>(), "abstract"},
        {"component", mr::TypeOf<ObjectModelFixture::ProbeBase>(), "needs to derive from ScriptableObject"},
    };
    for (const Row& row : rows)
    {
        harness.ScriptFor(row.type->GetClassRecord()); // the bridge names unusable classes through their script asset
        harness.Log().Clear();
        EXPECT_FALSE(ScriptableObject::CreateInstance(row.type)) << row.name;
        EXPECT_TRUE(LogContains(row.error)) << row.name;
    }
}

TEST_F(ScriptableObjectApi, PlainConstructorWarnsAndConnectsItself)
{
    struct Row
    {
        const char* name;
        std::function<mr::Ref<ScriptableObject>()> make;
        const char* warning;
    };
    const Row rows[] = {
        {"namespace", [] { return mr::Ref<ScriptableObject>(mr::New<NamedAsset>()); },
            "ScriptEventsFixture.NamedAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new NamedAsset."},
        {"global", [] { return mr::Ref<ScriptableObject>(mr::New<GlobalAsset>()); },
            "GlobalAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new GlobalAsset."},
    };
    harness.TakeEvents();
    for (const Row& row : rows)
    {
        harness.Log().Clear();
        mr::Ref<ScriptableObject> made = row.make();
        ASSERT_EQ(CountLog(row.warning), 1) << row.name;
        EXPECT_EQ(harness.Log().Entries()[0].message.rfind(row.warning, 0), 0u) << row.name; // no dot before a global name
        MonoBehaviour* native = static_cast<MonoBehaviour*>(NativeOf(made));
        ASSERT_NE(native, nullptr) << row.name;
        EXPECT_EQ(native->GetInstance(), made.ObjectStart()) << row.name; // no second managed instance
        Release(made);
    }
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"NamedAsset.ctor"});
}
} // namespace
