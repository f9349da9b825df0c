// Managed classes of the test assembly "BridgeFixture.dll" for the scripting bridge's tests:
// lookup and filter subjects, call targets of every argument kind, script classes, and stand-ins
// for the core module's trace and attribute helpers that tests point the class caches at.
#pragma once

#include <atomic>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableAsset.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace BridgeFixture
{
inline constexpr const char* kAssembly = "BridgeFixture.dll";

enum class FixtureKind : int32_t
{
    First = 1,
    Second = 2,
};

class Outer : public mr::Object
{
    MR_CLASS(Outer, mr::Object)
public:
    class Inner : public mr::Object
    {
        MR_CLASS(Inner, mr::Object)
    };
};

class FilterBase : public mr::Object
{
    MR_CLASS(FilterBase, mr::Object)
public:
    int32_t OnlyInBase() { return 10; }
};

// "Pick" four times: a generic definition, static without parameters, instance with one,
// instance without; each answers its own number.
class Filtered : public FilterBase
{
    MR_CLASS(Filtered, FilterBase)
public:
    static int32_t PickStatic() { return 1; }
    int32_t PickWithOne(int32_t) { return 2; }
    int32_t PickInstance() { return 3; }
};

class Counter
{
public:
    int32_t count;
    void Increment() { ++count; }
};

class Calls : public mr::Object
{
    MR_CLASS(Calls, mr::Object)
public:
    static inline std::atomic<int> s_Invocations{0};
    // Native code the managed methods call, set by tests (to log from inside managed frames).
    static inline void (*s_NativeHook)() = nullptr;

    // Every argument kind but the 64-bit ones, described as text.
    static mr::String Describe(bool b, int32_t i, float f, double d, mr::String s, mr::Ref<mr::Object> o, int32_t& byRef, mr::Array<int32_t> a);
    static mr::String DescribeWide(FixtureKind e, int64_t l, mr::IntPtr p, uint64_t u, mr::String& out);
    static bool ReturnTrue() { ++s_Invocations; return true; }
    static int32_t ReturnSeven() { ++s_Invocations; return 7; }
    static int32_t Sum(int32_t a, int32_t b) { ++s_Invocations; return a + b; }
    // More parameters than a native call can pass: native code must refuse to call it.
    static int32_t Thirteen(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
        int32_t, int32_t)
    {
        ++s_Invocations;
        return 13;
    }
    static void Throw();
    static bool ThrowBool();
    static int32_t ThrowInt();
    static void CallNativeHook();
};

class ThrowingConstructor : public mr::Object
{
    MR_CLASS(ThrowingConstructor, mr::Object)
public:
    int32_t constructed;
    void ctor();
};

class PlayerScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlayerScript, OndrelEngine::MonoBehaviour)
};

// A script that shares its name with an engine component.
class Camera : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Camera, OndrelEngine::MonoBehaviour)
};

#pragma pack(push, 4)
// The frame data the graph hands to a playable behaviour's methods, as a script declares it.
struct PlayableFrameData
{
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    int32_t flags;
};
#pragma pack(pop)

// A script-defined playable: counts the graph's calls; one field for animated values.
class CountingBehaviour : public OndrelEngine::Playables::PlayableBehaviour
{
    MR_CLASS(CountingBehaviour, OndrelEngine::Playables::PlayableBehaviour)
public:
    static inline int s_GraphStarts = 0;
    static inline int s_Frames = 0;
    static inline int s_Destroys = 0;
    static inline double s_LastDelta = -1.0;
    float strength;
    void OnGraphStart(OndrelEngine::Playables::Playable) { ++s_GraphStarts; }
    void PrepareFrame(OndrelEngine::Playables::Playable, PlayableFrameData info)
    {
        ++s_Frames;
        s_LastDelta = info.deltaTime;
    }
    void OnPlayableDestroy(OndrelEngine::Playables::Playable) { ++s_Destroys; }
};

class SettingsAsset : public OndrelEngine::ScriptableObject
{
    MR_CLASS(SettingsAsset, OndrelEngine::ScriptableObject)
};

// Named like the core library's generic collections, but not in the core library.
class NotAList : public mr::Object
{
    MR_CLASS(NotAList, mr::Object)
public:
    mr::Array<int32_t> items;
};
class NotADictionary : public mr::Object
{
    MR_CLASS(NotADictionary, mr::Object)
};

class WithEnumField : public mr::Object
{
    MR_CLASS(WithEnumField, mr::Object)
public:
    FixtureKind kind;
};

// Stand-ins for AttributeHelperEngine's queries.
class AttributeQueries : public mr::Object
{
    MR_CLASS(AttributeQueries, mr::Object)
public:
    static int32_t GetDefaultExecutionOrderFor(mr::Ref<System::Type> type);
    static mr::Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(mr::Ref<System::Type> type);
    static mr::Array<mr::Ref<System::Type>> GetRequiredComponents(mr::Ref<System::Type> type);
};

// OndrelEngine.StackTraceUtility and OndrelEngine.OndrelException as this assembly declares them,
// for tests that load it in the core module's place.
class FixtureStackTraceUtility : public mr::Object
{
    MR_CLASS(FixtureStackTraceUtility, mr::Object)
public:
    static inline std::atomic<bool> s_Throw{false};
    static inline std::atomic<int> s_Extractions{0};
    static mr::String ExtractStackTrace();
    static void ExtractStringFromExceptionInternal(mr::Ref<mr::Object> exception, mr::String& message, mr::String& stackTrace);
    static mr::String PostprocessStacktrace(mr::String text, bool strip);
};

class FixtureOndrelException : public System::SystemException
{
    MR_CLASS(FixtureOndrelException, System::SystemException)
};
} // namespace BridgeFixture
