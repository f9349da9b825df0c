// The value types that name nodes and outputs of a playable graph: PlayableHandle and
// PlayableOutputHandle (a node pointer and a version; a handle is valid while the node's version
// matches), Playable and PlayableOutput around them, and PlayableGraph. None does graph work: the
// two handle queries reach the engine's playables through internal calls. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Playables
{
inline constexpr const char* kPlayablesNamespace = "OndrelEngine.Playables";
// The version of the null playable handle and of the null output handle.
inline constexpr int32_t kNullPlayableVersion = 10;
inline constexpr int32_t kNullPlayableOutputVersion = 2147483647;

struct PlayableHandle
{
    mr::IntPtr m_Handle;
    int32_t m_Version;

    static void cctor();
    static PlayableHandle get_Null();
    bool IsValid();
    mr::Ref<System::Type> GetPlayableType();
    static bool IsValid_Injected(PlayableHandle& handle);
    static mr::Ref<System::Type> GetPlayableType_Injected(PlayableHandle& handle);

    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return x.m_Handle.m_Value == y.m_Handle.m_Value && x.m_Version == y.m_Version; }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !op_Equality(x, y); }
    // True only for a boxed PlayableHandle with the same pointer and version.
    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
};

struct PlayableOutputHandle
{
    mr::IntPtr m_Handle;
    int32_t m_Version;

    static void cctor();
    static PlayableOutputHandle get_Null();
    static bool op_Equality(PlayableOutputHandle x, PlayableOutputHandle y)
    {
        return x.m_Handle.m_Value == y.m_Handle.m_Value && x.m_Version == y.m_Version;
    }
    static bool op_Inequality(PlayableOutputHandle x, PlayableOutputHandle y) { return !op_Equality(x, y); }
    // True only for a boxed PlayableOutputHandle with the same pointer and version.
    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
};

struct Playable
{
    PlayableHandle m_Handle;

    static void cctor();
    // The playable whose handle is the null handle.
    static Playable get_Null();
    PlayableHandle GetHandle() const { return m_Handle; }
};
static_assert(sizeof(Playable) == 16, "the engine reads a playable as 16 bytes");

struct PlayableOutput
{
    PlayableOutputHandle m_Handle;

    static void cctor();
    // The output whose handle is the null output handle.
    static PlayableOutput get_Null();
    PlayableOutputHandle GetHandle() const { return m_Handle; }
};

struct PlayableGraph
{
    mr::IntPtr m_Handle;
    uint32_t m_Version;
};
} // namespace OndrelEngine::Playables
