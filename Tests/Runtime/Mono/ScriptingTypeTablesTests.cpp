/*
 * Checks the tables that link native types with managed classes, and the class queries built on
 * them. One direction finds the wrapper class for a native type and falls back to ancestors, the
 * other finds the native type for a class, either by exact pair or through the class's ancestors.
 * The attribute queries go through managed methods held in the shared CoreScriptingClasses table,
 * so a test can supply its own. Most fixtures come from two small assemblies and the type records
 * in FixtureEngineTypes.
 */
#include "Runtime/Mono/ScriptingTypeTables.h"

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Mono/FixtureEngineTypes.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;
namespace F = FixtureEngineTypes;

namespace
{
ScriptingClassPtr FixtureModuleClass(const char* name)
{
    return Scripting::FindClassInAssembly("OndrelEngine.FixtureModule.dll", "OndrelEngine", name);
}

ScriptingClassPtr BridgeClass(const char* name)
{
    return Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", name);
}

// Gives null a printable name, so string comparisons and failure messages work for a class that
// was not found.
const char* NameOf(ScriptingClassPtr klass)
{
    return klass != nullptr ? mirrak_class_get_name(klass) : "null";
}
} // namespace

TEST(ScriptingTypeTables, WrapperClassesAndClassToTypePairs)
{
    ScriptingWorld world(ScriptingTestHarness::DefaultAssemblies(), &F::Register);
    MonoManager& manager = world.Manager();
    EXPECT_STREQ(NameOf(manager.FindClassInModules("FixtureBase", "Fixture")), "FixtureBase");
    EXPECT_STREQ(NameOf(manager.FindClassInModules("FixtureAudio", "Fixture")), "FixtureAudio");
    // The module is part of the key: a class that exists in Fixture is not found under Core.
    EXPECT_EQ(manager.FindClassInModules("FixtureBase", "Core"), nullptr);
    EXPECT_EQ(manager.FindClassInModules(nullptr, "Fixture"), nullptr);

    // Own class, nearest ancestor's, OndrelEngine.Object as the last resort; a class that is no
    // engine-object wrapper does not count.
    const struct
    {
        const TypeRecord* type;
        const char* wrapper;
    } cases[] = {{&F::g_Base, "FixtureBase"}, {&F::g_Child, "FixtureBase"}, {&F::g_Orphan, "Object"}, {&F::g_NotObject, "Object"},
        {&F::g_Audio, "FixtureAudio"}, {&ClassType::Object, "Object"}, {&ClassType::MonoBehaviour, "MonoBehaviour"},
        {&ClassType::Camera, "Camera"}, {&ClassType::Transform, "Transform"}};
    // FixtureChild shows the ancestor step, since its record resolves to FixtureBase, while the
    // orphan and the class that is no wrapper both end at Object.
    for (const auto& c : cases)
    {
        EXPECT_STREQ(NameOf(manager.GetWrapperClassForType(c.type)), c.wrapper) << c.type->className;
        // The free function must give the same class as the manager's own table.
        EXPECT_EQ(Scripting::GetManagedClassForType(c.type), manager.GetWrapperClassForType(c.type));
    }

    // Pairs hold exact matches only; two types that find one class keep the first.
    EXPECT_EQ(manager.NativeTypeForClass(FixtureModuleClass("FixtureBase")), &F::g_Base);
    EXPECT_EQ(manager.NativeTypeForClass(FixtureModuleClass("FixtureNotObject")), nullptr);
    // Which twin comes first depends on the runtime type indices, so the expected record is worked
    // out from them: the lower index wins.
    const TypeRecord* firstTwin = F::g_TwinA.runtimeTypeIndex < F::g_TwinB.runtimeTypeIndex ? &F::g_TwinA : &F::g_TwinB;
    EXPECT_EQ(manager.NativeTypeForClass(FixtureModuleClass("FixtureTwin")), firstTwin);
    // PlayerScript has no pair of its own and so gives null here, although FindNativeTypeForClass,
    // tested below, answers MonoBehaviour for it.
    EXPECT_EQ(manager.NativeTypeForClass(BridgeClass("PlayerScript")), nullptr);
    // Core library primitives are paired too, under the native names: Int32 gives the record
    // called int, Single the one called float.
    EXPECT_STREQ(manager.NativeTypeForClass(mirrak_class_from_name(mirrak_get_corlib(), "System", "Int32"))->className, "int");
    EXPECT_STREQ(manager.NativeTypeForClass(mirrak_class_from_name(mirrak_get_corlib(), "System", "Boolean"))->className, "bool");
    EXPECT_STREQ(manager.NativeTypeForClass(mirrak_class_from_name(mirrak_get_corlib(), "System", "Single"))->className, "float");
    EXPECT_EQ(manager.NativeTypeForClass(nullptr), nullptr);
}

TEST(ScriptingTypeTables, NativeTypeOfScriptClasses)
{
    ScriptingWorld world;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Unlike the exact pairs, this lookup answers for derived classes. A script class gives
    // MonoBehaviour, and so does ScriptableObject, while a class outside the engine hierarchy and
    // null both give null.
    const struct
    {
        ScriptingClassPtr klass;
        const TypeRecord* expected;
    } cases[] = {
        {BridgeClass("PlayerScript"), &ClassType::MonoBehaviour},
        {BridgeClass("Camera"), &ClassType::MonoBehaviour}, // a script named like the Camera component
        {BridgeClass("SettingsAsset"), &ClassType::MonoBehaviour},
        {core.scriptableObject, &ClassType::MonoBehaviour},
        {core.component, &ClassType::Component},
        {core.object, &ClassType::Object},
        {BridgeClass("Filtered"), nullptr}, // not an engine object
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scripting::FindNativeTypeForClass(c.klass), c.expected) << NameOf(c.klass);
}

TEST(ScriptingTypeTables, AttributeQueriesAndClassTests)
{
    ScriptingWorld world;
    LogEntryCapture log;
    ManagedAttributeManager* attributes = ManagedAttributeManager::Create();
    // Create also installs the object as the global manager, and Destroy below has to clear that
    // pointer again.
    ASSERT_EQ(GetManagedAttributeManager(), attributes);
    ScriptingClassPtr filtered = BridgeClass("Filtered");
    // Without AttributeHelperEngine in the core module the queries answer nothing.
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(filtered), 0);
    EXPECT_EQ(attributes->GetRequiredComponents(filtered), nullptr);

    ScriptingClassPtr queries = BridgeClass("AttributeQueries");
    // A non-const reference to the shared table. Filling three of its method slots is enough for
    // the same manager, which answered 0 and null just before, to start answering.
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    core.getDefaultExecutionOrderFor = Scripting::FindMethod(queries, "GetDefaultExecutionOrderFor");
    core.getParentTypeDisallowingMultipleInclusion = Scripting::FindMethod(queries, "GetParentTypeDisallowingMultipleInclusion");
    core.getRequiredComponents = Scripting::FindMethod(queries, "GetRequiredComponents");
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(filtered), 42);
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(BridgeClass("ThrowingConstructor")), 0); // it throws: 0, logged
    EXPECT_EQ(log.Count("no order"), 1u);
    // The answer is the ancestor that carries the restriction, not the class asked about: Filtered
    // gives FilterBase.
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(filtered), BridgeClass("FilterBase"));
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(nullptr), nullptr);
    ScriptingArrayPtr required = attributes->GetRequiredComponents(filtered);
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(mirrak_array_length(required), 1u);
    ManagedAttributeManager::Destroy(attributes);
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);

    // The collection tests answer only for the core library's classes.
    ScriptingClassPtr notList = Scripting::FindClassInAssembly("BridgeFixture.dll", "System.Collections.Generic", "List`1");
    ScriptingClassPtr notDictionary = Scripting::FindClassInAssembly("BridgeFixture.dll", "System.Collections.Generic", "Dictionary`2");
    // Both lookalikes must really exist. A null class also answers false, so without these checks
    // the loop below could pass without testing the assembly.
    ASSERT_NE(notList, nullptr);
    ASSERT_NE(notDictionary, nullptr);
    // The cast gives the null the same type as the other entries, which the deduction of the
    // braced list requires.
    for (ScriptingClassPtr klass : {notList, notDictionary, GetCommonScriptingClasses().string, static_cast<ScriptingClassPtr>(nullptr)})
    {
        // BridgeFixture.dll declares classes with the namespace and names of the core collections,
        // so a test by name alone would wrongly answer true.
        EXPECT_FALSE(Scripting::IsGenericList(klass));
        EXPECT_FALSE(Scripting::IsGenericDictionary(klass));
        EXPECT_EQ(Scripting::GetListItemsField(klass), nullptr);
    }
    // The core library's own classes answer, for every argument.
    ScriptingClassPtr list = mr::ClassOf<System::Collections::Generic::List<mr::Ref<mr::Object>>>();
    ScriptingClassPtr dictionary = mr::ClassOf<System::Collections::Generic::Dictionary<mr::String, int32_t>>();
    EXPECT_TRUE(Scripting::IsGenericList(list));
    // A list of floats counts as well as a list of references: the type argument plays no part in
    // the answer.
    EXPECT_TRUE(Scripting::IsGenericList(mr::ClassOf<System::Collections::Generic::List<float>>()));
    EXPECT_FALSE(Scripting::IsGenericDictionary(list));
    EXPECT_TRUE(Scripting::IsGenericDictionary(dictionary));
    EXPECT_FALSE(Scripting::IsGenericList(dictionary));
    // The lookup yields the list's backing array field, and only for a list; a dictionary gives
    // null.
    ScriptingFieldPtr items = Scripting::GetListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(mirrak_field_get_name(items), "_items");
    EXPECT_EQ(Scripting::GetListItemsField(dictionary), nullptr);

    ScriptingClassPtr withEnum = BridgeClass("WithEnumField");
    // The enum is reported with its namespace, the declaring class without it.
    EXPECT_EQ(Scripting::FormatUnsupportedEnumMessage(Scripting::GetFieldFromName(withEnum, "kind")),
        "Unsupported enum type 'BridgeFixture.FixtureKind' used for field 'kind' in class 'WithEnumField'");
    EXPECT_EQ(Scripting::NewObjectOrNull(nullptr), nullptr);
}
