/*
 * Looks up managed classes and methods by name and compares the results, the logged errors and the
 * cached class records with fixed expectations. The first two tests resolve nested paths and
 * method filters against the BridgeFixture assembly; since several methods there share one name,
 * the filter test runs what it found and tells the overloads apart by the number they return. The
 * other two follow the class records through filling, refilling and release. Lookups need a living
 * ScriptingWorld, and a LogEntryCapture created after it collects the errors of the logging
 * variants.
 */
#include "Runtime/Mono/ScriptingClassLookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

namespace
{
constexpr const char* kFixture = "BridgeFixture.dll";

// Tells which overload a lookup returned by running it: the overloads answer 1, 2 or 3, which
// leaves 0 free to mean that no method was found.
int32_t CallPick(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return 0;
    ScriptingClassPtr filtered = Scripting::GetMethodClass(method);
    // A target and an argument are supplied whichever overload was found, so one call serves the
    // static, the one-parameter and the parameterless method alike.
    MirrakObject* target = mirrak_object_new(filtered);
    int32_t argument = 5;
    void* arguments[] = {&argument};
    MirrakObject* result = mirrak_runtime_invoke(method, target, arguments, nullptr);
    // The invocation hands back a boxed value, so the method passed in must return a 32-bit
    // integer.
    return *static_cast<int32_t*>(mirrak_object_unbox(result));
}

// The callbacks are plain functions without a context argument, so their counts live in globals,
// which the test resets before it registers them.
int g_Initialized = 0;
int g_Released = 0;
void CountInitialize() { ++g_Initialized; }
void CountRelease() { ++g_Released; }
} // namespace

TEST(ScriptingClassLookup, NestedClassPaths)
{
    ScriptingWorld world;
    LogEntryCapture log;
    ScriptingClassPtr outer = Scripting::FindClassInAssembly(kFixture, "BridgeFixture", "Outer");
    ASSERT_NE(outer, nullptr);
    ScriptingClassPtr inner = Scripting::FindClassInAssembly(kFixture, "BridgeFixture", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Scripting::GetDeclaringClass(inner), outer);
    // An empty segment at the start, in the middle or at the end fails the whole path, and a
    // nested class is not found by its bare name without the outer one.
    for (const char* path : {"Outer/Missing", "Outer/", "/Inner", "Outer//Inner", "Inner", ""})
        EXPECT_EQ(Scripting::FindClassInAssembly(kFixture, "BridgeFixture", path), nullptr) << path;
    EXPECT_EQ(Scripting::FindClassInAssembly(kFixture, "BridgeFixture", nullptr), nullptr);
    // The plain lookups stay silent on a miss, so the log is still empty when the logging variants
    // start.
    EXPECT_EQ(log.Entries().size(), 0u);

    // The logging variants: one error per failed lookup, none for a hit.
    EXPECT_EQ(Scripting::GetClassOrLogError(kFixture, "BridgeFixture", "Outer/Missing"), nullptr);
    EXPECT_EQ(Scripting::GetMethodOrLogError(kFixture, "BridgeFixture", "Filtered", "NoSuchMethod"), nullptr);
    EXPECT_EQ(Scripting::GetCorlibClassOrLogError("System", "NoSuchType"), nullptr);
    EXPECT_EQ(Scripting::GetCorlibMethodOrLogError("System", "Object", "NoSuchMethod"), nullptr);
    EXPECT_NE(Scripting::GetCorlibClassOrLogError("System", "String"), nullptr);
    EXPECT_NE(Scripting::GetMethodOrLogError(kFixture, "BridgeFixture", "Filtered", "OnlyInBase"), nullptr);
    // The texts follow the order of the four failing calls above; the two hits, String and
    // OnlyInBase, add nothing between them.
    const std::vector<std::string> expected = {"Unable to find type [BridgeFixture.dll]BridgeFixture.Outer/Missing",
        "Unable to find method NoSuchMethod in [BridgeFixture.dll]BridgeFixture.Filtered", "Unable to find corlib type System.NoSuchType",
        "Unable to find method NoSuchMethod in corlib System.Object"};
    const auto entries = log.Entries();
    // This must stop the test on a mismatch, because the loop indexes entries by the size of
    // expected.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(entries[i].message, expected[i]);
        EXPECT_EQ(entries[i].type, LogType_Error);
    }
}

TEST(ScriptingClassLookup, MethodFilterTable)
{
    ScriptingWorld world;
    ScriptingClassPtr filtered = Scripting::FindClassInAssembly(kFixture, "BridgeFixture", "Filtered");
    ASSERT_NE(filtered, nullptr);
    // Methods named "Pick", in order: a generic definition, static (answers 1), instance with one
    // parameter (2), instance without (3).
    const struct
    {
        // -1 leaves the count open. With no filter, a count of 1 passes over the static Pick and
        // gives 2, while a count of 2 matches nothing.
        int parameterCount;
        // Filters combine by narrowing, and the first method that passes wins: instance-only gives
        // 2, adding no-parameters moves on to 3, and asking for instance and static together
        // leaves none.
        int filter;
        int32_t expected; // 0: none
        bool instance;
    } cases[] = {
        {-1, 0, 1, false},
        {-1, Scripting::kMethodFilterInstanceOnly, 2, true},
        {-1, Scripting::kMethodFilterStaticOnly, 1, false},
        {-1, Scripting::kMethodFilterNoParameters, 1, false},
        {-1, Scripting::kMethodFilterInstanceOnly | Scripting::kMethodFilterNoParameters, 3, true},
        {-1, Scripting::kMethodFilterInstanceOnly | Scripting::kMethodFilterStaticOnly, 0, false},
        {1, 0, 2, true},
        {0, Scripting::kMethodFilterInstanceOnly, 3, true},
        {2, 0, 0, false},
        {-1, Scripting::kMethodFilterThisClassOnly, 1, false},
    };
    for (const auto& c : cases)
    {
        // Starting from the opposite of the expected answer makes the check below pass only if the
        // lookup really wrote the flag.
        bool instance = !c.instance;
        ScriptingMethodPtr method = Scripting::FindMethodWithFilter(filtered, "Pick", c.parameterCount, c.filter, &instance);
        EXPECT_EQ(CallPick(method), c.expected) << c.parameterCount << " " << c.filter;
        // When nothing was found the flag has no meaning, so the rows that expect 0 do not check
        // it.
        if (method != nullptr)
        {
            EXPECT_EQ(instance, c.instance) << c.parameterCount << " " << c.filter;
        }
        // The generic definition comes first among the methods named Pick, so a lookup that did
        // not skip it would return it for the unfiltered row.
        EXPECT_FALSE(method != nullptr && mirrak_method_is_generic(method));
    }
    // The search through the parents takes no parameter count and must agree with a filter lookup
    // that leaves the count open.
    EXPECT_EQ(Scripting::FindMethodUpHierarchy(filtered, "Pick", Scripting::kMethodFilterInstanceOnly),
        Scripting::FindMethodWithFilter(filtered, "Pick", -1, Scripting::kMethodFilterInstanceOnly));

    // A parent's method: found through the parents, not with bit 8 nor below the parent.
    ScriptingClassPtr base = Scripting::GetParentClass(filtered);
    EXPECT_NE(Scripting::FindMethod(filtered, "OnlyInBase"), nullptr);
    EXPECT_EQ(Scripting::FindMethodWithFilter(filtered, "OnlyInBase", -1, Scripting::kMethodFilterThisClassOnly), nullptr);
    // The last argument is an exclusive limit: stopping at base leaves out base's own methods,
    // while moving the limit up to base's parent brings OnlyInBase into range.
    EXPECT_EQ(Scripting::FindDeclaredMethodBelow("OnlyInBase", filtered, base), nullptr);
    EXPECT_NE(Scripting::FindDeclaredMethodBelow("OnlyInBase", filtered, Scripting::GetParentClass(base)), nullptr);
    EXPECT_NE(Scripting::FindMethodInClassOrParents(filtered, "OnlyInBase", Scripting::kMethodFilterInstanceOnly), nullptr);
    EXPECT_EQ(Scripting::FindMethod(nullptr, "OnlyInBase"), nullptr);
    EXPECT_EQ(Scripting::FindMethod(filtered, nullptr), nullptr);
    // The search starts with the class itself, so a class that is not generic is its own answer.
    EXPECT_EQ(Scripting::GetFirstNonGenericAncestor(filtered, base), filtered);
}

TEST(ScriptingClassLookup, ClassCachesRegisterOnceAndFillWithTheCommonClasses)
{
    g_Initialized = g_Released = 0;
    // The same pair is registered twice on purpose; the counts of 1 below show that the second
    // registration adds no second call.
    Scripting::RegisterClassCacheCallbacks(&CountInitialize, &CountRelease);
    Scripting::RegisterClassCacheCallbacks(&CountInitialize, &CountRelease);
    {
        // The inner scope ends the world, so the release count and the emptied record can be
        // checked after it.
        ScriptingWorld world;
        EXPECT_EQ(g_Initialized, 1);
        const CommonScriptingClasses& c = GetCommonScriptingClasses();
        EXPECT_EQ(c.engineCoreImage, mirrak_class_get_image(Scripting::FindClassInAssembly(kCoreModuleAssemblyName, "OndrelEngine", "Object")));
        EXPECT_STREQ(Scripting::GetClassName(c.int32), "Int32");
        EXPECT_STREQ(Scripting::GetClassNamespace(c.fixedBufferAttribute), "System.Runtime.CompilerServices");
        EXPECT_STREQ(Scripting::GetClassName(c.iEnumerator), "IEnumerator");
        EXPECT_STREQ(Scripting::GetMethodName(c.iEnumeratorGetCurrent), "get_Current");
        EXPECT_STREQ(Scripting::GetMethodName(c.iDisposableDispose), "Dispose");
        // The array class must be the one built on the element class in the same record, not
        // merely one with a fitting name.
        EXPECT_EQ(mirrak_class_get_element_class(c.singleArray), c.single);
        EXPECT_EQ(g_Released, 0);
    }
    EXPECT_EQ(g_Released, 1);
    // The getter still answers after the release, but the class pointers in its record are null
    // again.
    EXPECT_EQ(GetCommonScriptingClasses().int32, nullptr);
}

TEST(CoreScriptingClasses, FillsInOrderLoggingOnlyMarkedEntries)
{
    // Count the marked entries the core module lacks: each logs once, the others never.
    ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll"});
    LogEntryCapture log;
    // Run while the capture is active, so that the errors of this fill are the ones counted below.
    CoreScriptingClasses::Initialize();
    const CoreScriptingClasses& record = GetCoreScriptingClasses();
    size_t missingMarked = 0, classes = 0, methods = 0;
    // Reading the record as a plain array of pointers ties its layout to the entry list: the
    // members must stand in list order, from the first byte on, with nothing between them.
    const void* const* entry = reinterpret_cast<const void* const*>(&record);
    int position = 0;
// Expanded once for each list entry: it compares the slot at the running position with the named
// member, counts the entry as class or method, and counts a marked entry that is null as one
// expected error.
#define ONDREL_COUNT_CORE_ENTRY(kind, logs, nameSpace, className, methodName, member)                   \
    EXPECT_EQ(entry[position], reinterpret_cast<const void*>(record.member)) << #member;               \
    ++position;                                                                                       \
    (std::string(#kind) == "Class" ? classes : methods) += 1;                                         \
    if (logs && record.member == nullptr)                                                              \
        ++missingMarked;
    ONDREL_CORE_SCRIPTING_CLASSES(ONDREL_COUNT_CORE_ENTRY)
#undef ONDREL_COUNT_CORE_ENTRY
    EXPECT_EQ(position, CoreScriptingClasses::kEntryCount);
    // Adding or removing a list entry means changing these totals too; together they make 172,
    // which must equal kEntryCount.
    EXPECT_EQ(classes, 125u);
    EXPECT_EQ(methods, 47u);
    EXPECT_EQ(log.Entries().size(), missingMarked);
    EXPECT_EQ(log.Count("AndroidJNIHelper"), 0u);
    EXPECT_EQ(log.Count("AppendDiagnosticSwitchToList"), 0u);
    EXPECT_EQ(log.Count("CreateEnumInfoFromNativeEnum"), 0u);
    EXPECT_EQ(log.Count("Unable to find type [OndrelEngine.CoreModule.dll]OndrelEngine.AnimationCurve"), 0u); // both exist now
    EXPECT_EQ(log.Count("Unable to find method SendReapplyDrivenProperties in [OndrelEngine.CoreModule.dll]OndrelEngine.RectTransform"), 0u);
    EXPECT_NE(record.object, nullptr);
    EXPECT_NE(record.monoBehaviour, nullptr);
    EXPECT_NE(record.material, nullptr) << "the renderer's material list is an array of it";
    EXPECT_NE(record.extractStackTrace, nullptr);
    EXPECT_NE(record.ondrelException, nullptr);

    // Running the initialiser again makes a new, freshly filled record current.
    CoreScriptingClasses& first = GetCoreScriptingClasses();
    // The entry is blanked so that a non-null value after the next fill can only come from that
    // fill. The getter is called afresh afterwards, because first still refers to the earlier
    // record.
    first.extractStackTrace = nullptr;
    CoreScriptingClasses::Initialize();
    EXPECT_NE(GetCoreScriptingClasses().extractStackTrace, nullptr);
    CoreScriptingClasses::Release();
    EXPECT_FALSE(CoreScriptingClasses::Exists());
}
