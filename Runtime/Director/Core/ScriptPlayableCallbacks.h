// Script playables: the managed behaviour methods a graph calls by name, how they are found and
// cached per class, the frame data they receive, and how animated fields of a behaviour object
// are addressed and written. The managed side is reached through IPlayableScriptHost, which the
// scripting bridge installs. Main thread only: graphs with script playables never run on jobs.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Playable;
struct PlayableTraversal;

using PlayableScriptClass = const void*;
using PlayableScriptMethod = const void*;
using PlayableScriptObject = void*;

// The bridge's host hands out the managed runtime's own class records as script classes.
inline ScriptingClassPtr PlayableScriptClassToScripting(PlayableScriptClass klass)
{
    return static_cast<ScriptingClassPtr>(const_cast<void*>(klass));
}

// Managed type codes of the animatable field kinds.
enum PlayableScriptTypeCode : int32_t
{
    kPlayableScriptTypeBoolean = 2,
    kPlayableScriptTypeSingle = 12,
    kPlayableScriptTypeDouble = 13,
};

struct PlayableScriptField
{
    const char* name;
    int32_t offset;      // as the runtime reports it (counting the 16-byte object header)
    int32_t typeCode;
    PlayableScriptClass fieldClass; // the field's class (element class for arrays)
};

// What the director needs of the managed runtime.
class IPlayableScriptHost
{
public:
    virtual ~IPlayableScriptHost() = default;
    virtual PlayableScriptClass GetPlayableBehaviourClass() const = 0;
    virtual PlayableScriptClass GetScriptableObjectClass() const = 0;
    virtual PlayableScriptClass GetObjectClass(PlayableScriptObject object) const = 0;
    // A new object of the class without running a constructor, or null.
    virtual PlayableScriptObject NewObject(PlayableScriptClass klass) = 0;
    virtual PlayableScriptClass GetParentClass(PlayableScriptClass klass) const = 0;
    virtual bool IsGenericClass(PlayableScriptClass klass) const = 0;
    // A method of this name declared in this very class (any parameter count), or null.
    virtual PlayableScriptMethod FindMethodDeclaredIn(PlayableScriptClass klass, const char* name) const = 0;
    // Calls the method with pointer arguments. A managed exception is logged by the host against
    // the call and reported by returning false.
    virtual bool Invoke(PlayableScriptObject object, PlayableScriptMethod method, void* const* arguments, int count) = 0;
    // Appends the fields declared in this very class.
    virtual void CollectFields(PlayableScriptClass klass, dynamic_array<PlayableScriptField>& fields) const = 0;
};

// The installed host, or null (no script playables then run any callback). The scripting
// bridge installs its host when the managed runtime starts. Returns the previous host.
IPlayableScriptHost* GetPlayableScriptHost();
IPlayableScriptHost* SetPlayableScriptHost(IPlayableScriptHost* host);

enum ScriptCallbackKind : int
{
    kScriptPrepareData = 0,
    kScriptPrepareFrame,
    kScriptProcessFrame,
    kScriptOnPlayableDestroy,
    kScriptOnPlayableCreate,
    kScriptOnBehaviourDelay,
    kScriptOnBehaviourPlay,
    kScriptOnBehaviourPause,
    kScriptOnGraphStart,
    kScriptOnGraphStop,
    kScriptCallbackCount,
};

extern const char* const kScriptCallbackNames[kScriptCallbackCount];

struct ScriptCallbackSet
{
    PlayableScriptMethod methods[kScriptCallbackCount] = {};
};

enum ScriptFrameDataFlags : int32_t
{
    kScriptFrameEvaluate = 1,
    kScriptFrameTimeSet = 2,
    kScriptFrameLooped = 4,
    kScriptFrameReachedDuration = 8,
};

#pragma pack(push, 4)
// Handed to the script methods by pointer; laid out without gaps.
struct ScriptFrameData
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

ScriptFrameData MakeScriptFrameData(const PlayableTraversal& traversal);

// Where one animated field lives inside a behaviour object.
struct AnimatedFieldBinding
{
    int32_t typeCode = 0;
    int32_t offset = 0;
    int32_t reserved = 0;
};

// Follows a '.'-separated field path from the object's class; succeeds for boolean, single and
// double fields.
bool ResolveFieldPath(const char* path, PlayableScriptClass objectClass, AnimatedFieldBinding& binding);
void WriteAnimatedValue(const AnimatedFieldBinding& binding, void* objectMemory, float value);

// The per-class callback cache (owned by the director's state; main thread).
int16_t LookupScriptCallbacks(PlayableScriptClass klass);
const ScriptCallbackSet& GetScriptCallbacks(int16_t index);
// Empties the cache and advances the generation, so stored indexes stop resolving.
void ResetScriptCallbackCache();
uint32_t GetScriptCallbackGeneration();

// The firing points used by Playable and the evaluation pass.
void FireScriptCallback(Playable& playable, ScriptCallbackKind kind, const PlayableTraversal* traversal, void* userObject = nullptr);
void RunScriptGraphStart(Playable& playable);
void RunScriptGraphStop(Playable& playable);
// The state callback for an effective play state (play, delay or pause).
void RunScriptStateChange(Playable& playable, int32_t state, const PlayableTraversal& traversal);
