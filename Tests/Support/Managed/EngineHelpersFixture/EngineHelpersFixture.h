// Script classes of the test assembly "EngineHelpersFixture.dll" for the engine-called script
// helpers: a receiver of the pointer messages, playable assets with and without their own
// playable and duration, a playable behaviour with fields to copy, a stream whose reading and
// seeking can be switched off, a context derived from the main thread's, and a watcher of three
// spheres through a culling group. They record through ScriptFixture::Record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CullingGroup.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/OndrelSynchronizationContext.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableAsset.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"

namespace EngineHelpersFixture
{
inline constexpr const char* kAssembly = "EngineHelpersFixture.dll";

// Records "<message>:<game object>" for each pointer message.
class MouseReceiver : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(MouseReceiver, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnMouseDown();
    void OnMouseUpAsButton();
    void OnMouseUp();
    void OnMouseDrag();
    void OnMouseOver();
    void OnMouseExit();
    void OnMouseEnter();
};

// On Start, a culling group over three spheres of radius 1 at (0, 0, 10), (0, 0, -10) and
// (10, 0, 0) for the camera on its own game object; each change records
// "onStateChanged:<index>:<visible|hidden>". The group is disposed when the script is destroyed.
class CullingGroupWatcher : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CullingGroupWatcher, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start();
    void OnDestroy();
    void OnStateChanged(OndrelEngine::CullingGroupEvent event);

    mr::Ref<OndrelEngine::CullingGroup> group;
};

// CreatePlayable records "CreatePlayable:<graph version>:<owner name or null>" and answers a
// playable with handle 0x1234 and version 7; the duration is 2.5.
class TimedAsset : public OndrelEngine::Playables::PlayableAsset
{
    MR_CLASS(TimedAsset, OndrelEngine::Playables::PlayableAsset)
public:
    void ctor() { Base::ctor(); }
    OndrelEngine::Playables::Playable CreatePlayable(OndrelEngine::Playables::PlayableGraph graph,
        mr::Ref<OndrelEngine::GameObject> owner) override;
    double get_duration() override { return 2.5; }
};

// Keeps the base duration.
class UntimedAsset : public OndrelEngine::Playables::PlayableAsset
{
    MR_CLASS(UntimedAsset, OndrelEngine::Playables::PlayableAsset)
public:
    void ctor() { Base::ctor(); }
};

class CountingBehaviour : public OndrelEngine::Playables::PlayableBehaviour
{
    MR_CLASS(CountingBehaviour, OndrelEngine::Playables::PlayableBehaviour)
public:
    int32_t count;
    double weight;
    mr::Ref<mr::Object> payload;
    void ctor() { Base::ctor(); }
};

// A stream over a fixed byte count whose abilities the test sets.
class SwitchableStream : public System::IO::Stream
{
    MR_CLASS(SwitchableStream, System::IO::Stream)
public:
    bool canRead;
    bool canSeek;
    int64_t position;
    int64_t length;
    void ctor(bool readable, bool seekable, int64_t size);

    bool get_CanRead() override { return canRead; }
    bool get_CanSeek() override { return canSeek; }
    bool get_CanWrite() override { return false; }
    int64_t get_Length() override { return length; }
    int64_t get_Position() override { return position; }
    void set_Position(int64_t value) override { position = value; }
    // Fills with the byte 7 up to the length.
    int32_t Read(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    void Write(mr::Array<uint8_t>, int32_t, int32_t) override { ThrowNotSupported("Write"); }
    int64_t Seek(int64_t offset, System::IO::SeekOrigin origin) override;
    void SetLength(int64_t value) override { length = value; }
    void Flush() override {}
};

// A context of a class derived from the main thread's, which ExecuteTasks does not run.
class DerivedMainThreadContext : public OndrelEngine::OndrelSynchronizationContext
{
    MR_CLASS(DerivedMainThreadContext, OndrelEngine::OndrelSynchronizationContext)
};
} // namespace EngineHelpersFixture
