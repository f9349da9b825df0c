/*
 * Finds the callback methods a script class declares, caches them per class and invokes them on
 * playables through the installed host. Callbacks go through FireScriptCallback, which turns the
 * index stored in the playable into a method record, fills in the frame data and calls the host.
 * The cache is a class map, a record array and a generation number; a reset moves the generation
 * on, so that indices handed out just before it no longer resolve. Separately, ResolveFieldPath
 * turns a dotted field path into a type and offset, with which WriteAnimatedValue stores floats
 * directly in object memory.
 */
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"

#include <cstring>
#include <map>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// Indexed by callback kind and passed to the host as method names, so the order must match
// ScriptCallbackKind.
const char* const kScriptCallbackNames[kScriptCallbackCount] = {"PrepareData", "PrepareFrame", "ProcessFrame",
    "OnPlayableDestroy", "OnPlayableCreate", "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart",
    "OnGraphStop"};

namespace ScriptPlayableState
{
static IPlayableScriptHost* s_Host = nullptr;
static uint32_t s_Generation = 0;
static const ScriptCallbackSet s_EmptyRecord;

static std::map<PlayableScriptClass, int16_t>& ClassMap()
{
    static std::map<PlayableScriptClass, int16_t> map;
    return map;
}

static dynamic_array<ScriptCallbackSet>& Records()
{
    static dynamic_array<ScriptCallbackSet> records(kMemDirector);
    return records;
}

static const int16_t* FindIndex(PlayableScriptClass klass)
{
    auto it = ClassMap().find(klass);
    return it != ClassMap().end() ? &it->second : nullptr;
}
} // namespace ScriptPlayableState

IPlayableScriptHost* GetPlayableScriptHost()
{
    return ScriptPlayableState::s_Host;
}

IPlayableScriptHost* SetPlayableScriptHost(IPlayableScriptHost* host)
{
    IPlayableScriptHost* previous = ScriptPlayableState::s_Host;
    ScriptPlayableState::s_Host = host;
    return previous;
}

uint32_t GetScriptCallbackGeneration()
{
    return ScriptPlayableState::s_Generation;
}

// Returns -1 without a host, a class or any callback. Otherwise the index holds the record's
// position, counted from one, above two generation bits: the third record in generation 2 gives 2
// | (3 << 2) = 14. Zero is never returned, because in a playable it means that no lookup has been
// made.
int16_t LookupScriptCallbacks(PlayableScriptClass klass)
{
    IPlayableScriptHost* host = ScriptPlayableState::s_Host;
    if (host == nullptr || klass == nullptr)
        return -1;
    if (const int16_t* known = ScriptPlayableState::FindIndex(klass))
        return *known;

    // The boundary is the behaviour base class if klass derives from it, otherwise the root of its
    // parent chain. Methods declared in the boundary class itself are not searched.
    const PlayableScriptClass behaviour = host->GetPlayableBehaviourClass();
    PlayableScriptClass boundary = klass;
    for (PlayableScriptClass c = klass;;)
    {
        PlayableScriptClass parent = host->GetParentClass(c);
        if (parent == nullptr || parent == behaviour)
        {
            boundary = parent != nullptr ? parent : c;
            break;
        }
        c = parent;
    }
    // A generic class shares the entry of its nearest non-generic ancestor, or stops at the
    // boundary. The result is stored under that key only, so a later lookup of the generic class
    // repeats this walk and then hits the map.
    PlayableScriptClass key = klass;
    while (key != boundary && host->IsGenericClass(key) && host->GetParentClass(key) != nullptr)
        key = host->GetParentClass(key);
    if (const int16_t* known = ScriptPlayableState::FindIndex(key))
        return *known;

    ScriptCallbackSet record;
    bool any = false;
    for (int kind = 0; kind < kScriptCallbackCount; ++kind)
    {
        // Searching from the derived end and stopping at the first hit lets an override win over
        // an inherited method.
        for (PlayableScriptClass c = key; c != nullptr && c != boundary; c = host->GetParentClass(c))
        {
            if (PlayableScriptMethod method = host->FindMethodDeclaredIn(c, kScriptCallbackNames[kind]))
            {
                record.methods[kind] = method;
                any = true;
                break;
            }
        }
    }
    dynamic_array<ScriptCallbackSet>& records = ScriptPlayableState::Records();
    const size_t count = records.size() + 1;
    // The index must fit in int16_t: position 8191 shifts to 32764 and reaches at most 32767 with
    // the generation bits, while 8192 would overflow.
    if (!any || (count << 2) > 0x7fff)
    {
        if (any)
            ErrorString(Format("Playable script callbacks: the cache is full (%u classes); the class gets no callbacks", static_cast<unsigned>(records.size())));
        // Failures are cached too, so the class is not searched again before the next reset.
        ScriptPlayableState::ClassMap()[key] = -1;
        return -1;
    }
    records.push_back(record);
    const int16_t index = static_cast<int16_t>(ScriptPlayableState::s_Generation | (count << 2));
    ScriptPlayableState::ClassMap()[key] = index;
    return index;
}

// The reference may point into the record array, so do not hold it across a lookup that adds a
// record or across a reset.
const ScriptCallbackSet& GetScriptCallbacks(int16_t index)
{
    const dynamic_array<ScriptCallbackSet>& records = ScriptPlayableState::Records();
    // Rejects 0, -1 and indices of another generation. The empty record has the same shape, so
    // callers can read a method from it without a check of their own.
    if (index <= 0 || static_cast<uint32_t>(index & 3) != ScriptPlayableState::s_Generation)
        return ScriptPlayableState::s_EmptyRecord;
    const size_t record = static_cast<size_t>(index >> 2) - 1;
    return record < records.size() ? records[record] : ScriptPlayableState::s_EmptyRecord;
}

void ResetScriptCallbackCache()
{
    ScriptPlayableState::ClassMap().clear();
    ScriptPlayableState::Records().clear_and_free();
    ScriptPlayableState::s_Generation = (ScriptPlayableState::s_Generation + 1) & 3;
}

ScriptFrameData MakeScriptFrameData(const PlayableTraversal& traversal)
{
    const PlayableFrameInfo& info = *traversal.info;
    const Playable& playable = *traversal.playable;
    ScriptFrameData data;
    data.frameId = info.frameId;
    // Delta time and weight are the visited node's own values; the effective ones come from the
    // pass record.
    data.deltaTime = traversal.localDeltaTime;
    data.weight = traversal.weight;
    data.effectiveWeight = info.effectiveWeight;
    data.effectiveParentDelay = info.effectiveParentDelay;
    data.effectiveParentSpeed = info.parentEffectiveSpeed;
    data.effectiveSpeed = info.effectiveSpeed;
    data.flags = 0;
    if (info.evaluationType == kEvaluationEvaluate)
        data.flags |= kScriptFrameEvaluate;
    // The sense is inverted: the script sees "time set" when the continuous flag is clear.
    if ((playable.m_Flags & kPlayableTimeContinuous) == 0)
        data.flags |= kScriptFrameTimeSet;
    if ((playable.m_Flags & kPlayableLooped) != 0)
        data.flags |= kScriptFrameLooped;
    if ((playable.m_Flags & kPlayableReachedDuration) != 0)
        data.flags |= kScriptFrameReachedDuration;
    return data;
}

static PlayableScriptMethod ScriptPlayableMethod(Playable& playable, ScriptCallbackKind kind, bool lazyLookup)
{
    IPlayableScriptHost* host = ScriptPlayableState::s_Host;
    if (host == nullptr || playable.m_ScriptObject == nullptr)
        return nullptr;
    // Only index 0 triggers a lookup. An index of -1, or one that fails the generation check,
    // stays as it is and yields no method.
    if (playable.m_ScriptCallbackIndex == 0 && lazyLookup)
        playable.m_ScriptCallbackIndex = LookupScriptCallbacks(host->GetObjectClass(playable.m_ScriptObject));
    return GetScriptCallbacks(playable.m_ScriptCallbackIndex).methods[kind];
}

static void InvokeScriptPlayableMethod(Playable& playable, PlayableScriptMethod method, const PlayableTraversal* traversal, void* userObject, int count)
{
    HPlayable handle = playable.GetHandle();
    ScriptFrameData data{};
    if (traversal != nullptr)
        data = MakeScriptFrameData(*traversal);
    // The handle and frame data are passed by address, the user object as the pointer itself. The
    // count cuts the list short, so the order matters.
    void* arguments[3] = {&handle, &data, userObject};
    // A managed exception is logged by the host; evaluation goes on.
    ScriptPlayableState::s_Host->Invoke(playable.m_ScriptObject, method, arguments, count);
}

void FireScriptCallback(Playable& playable, ScriptCallbackKind kind, const PlayableTraversal* traversal, void* userObject)
{
    // Destruction does not trigger a lookup, so a playable whose index is still 0 gets no destroy
    // callback.
    PlayableScriptMethod method = ScriptPlayableMethod(playable, kind, kind != kScriptOnPlayableDestroy);
    if (method == nullptr)
        return;
    int count = 2;
    if (kind == kScriptOnGraphStart || kind == kScriptOnGraphStop || kind == kScriptOnPlayableDestroy)
        count = 1;
    else if (kind == kScriptProcessFrame)
        count = 3;
    InvokeScriptPlayableMethod(playable, method, traversal, userObject, count);
}

void RunScriptGraphStart(Playable& playable)
{
    if ((playable.m_Flags & kPlayableScriptGraphStarted) != 0)
        return;
    FireScriptCallback(playable, kScriptOnGraphStart, nullptr);
    // The flags are read again after the callback, so other bits it changed are kept.
    playable.m_Flags = (playable.m_Flags | kPlayableScriptGraphStarted) & ~kPlayableScriptGraphStopped;
}

void RunScriptGraphStop(Playable& playable)
{
    // Stop fires only after a start, and clearing the started flag lets the next start fire again.
    if ((playable.m_Flags & kPlayableScriptGraphStarted) == 0 || (playable.m_Flags & kPlayableScriptGraphStopped) != 0)
        return;
    FireScriptCallback(playable, kScriptOnGraphStop, nullptr);
    playable.m_Flags = (playable.m_Flags & ~kPlayableScriptGraphStarted) | kPlayableScriptGraphStopped;
}

void RunScriptStateChange(Playable& playable, int32_t state, const PlayableTraversal& traversal)
{
    // Any state other than playing or delayed is reported as a pause.
    ScriptCallbackKind kind = kScriptOnBehaviourPause;
    if (state == kPlayableStatePlaying)
        kind = kScriptOnBehaviourPlay;
    else if (state == kPlayableStateDelayed)
        kind = kScriptOnBehaviourDelay;
    FireScriptCallback(playable, kind, &traversal);
}

// Returns true only for a boolean, single or double field. The binding is also filled in for a
// field of another type, so callers must go by the return value.
bool ResolveFieldPath(const char* path, PlayableScriptClass objectClass, AnimatedFieldBinding& binding)
{
    IPlayableScriptHost* host = ScriptPlayableState::s_Host;
    if (host == nullptr || path == nullptr || objectClass == nullptr)
        return false;
    const PlayableScriptClass behaviour = host->GetPlayableBehaviourClass();
    const PlayableScriptClass scriptable = host->GetScriptableObjectClass();
    dynamic_array<PlayableScriptField> fields(kMemTempAlloc);
    PlayableScriptClass level = objectClass;
    int32_t offset = 0;
    for (int depth = 0;; ++depth)
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        // Empty segments, as in "a..b" or a trailing dot, fail here, as does descending into a
        // field that has no class.
        if (length == 0 || level == nullptr)
            return false;
        fields.clear();
        for (PlayableScriptClass c = level; c != nullptr && c != behaviour && c != scriptable; c = host->GetParentClass(c))
            host->CollectFields(c, fields);
        const PlayableScriptField* found = nullptr;
        for (const PlayableScriptField& field : fields)
        {
            if (field.name != nullptr && std::strlen(field.name) == length && std::strncmp(field.name, path, length) == 0)
            {
                found = &field;
                break;
            }
        }
        // Offsets add up along the path: a field at 24 containing one reported at 20 gives 24 +
        // (20 - 16) = 28.
        if (found == nullptr)
            return false;
        // Reported offsets count the object header, which a value type nested in an object lacks.
        offset += depth == 0 ? found->offset : found->offset - 16;
        if (dot == nullptr)
        {
            binding = AnimatedFieldBinding{found->typeCode, offset, 0};
            return found->typeCode == kPlayableScriptTypeBoolean || found->typeCode == kPlayableScriptTypeSingle ||
                found->typeCode == kPlayableScriptTypeDouble;
        }
        level = found->fieldClass;
        path = dot + 1;
    }
}

// The offset counts from the start of the object, header included, so objectMemory must point
// there.
void WriteAnimatedValue(const AnimatedFieldBinding& binding, void* objectMemory, float value)
{
    if (objectMemory == nullptr || binding.offset < 0)
        return;
    uint8_t* target = static_cast<uint8_t*>(objectMemory) + binding.offset;
    switch (binding.typeCode)
    {
        case kPlayableScriptTypeSingle:
            // Copying bytes avoids any alignment demand on the target address.
            std::memcpy(target, &value, sizeof(float));
            break;
        case kPlayableScriptTypeDouble:
        {
            const double wide = value;
            std::memcpy(target, &wide, sizeof(double));
            break;
        }
        // Values within 0.001 of zero count as false, so 0.0005 stores 0 and -0.5 stores 1.
        case kPlayableScriptTypeBoolean:
            *target = (value > 0.001f || value < -0.001f) ? 1 : 0;
            break;
        default:
            break;
    }
}
