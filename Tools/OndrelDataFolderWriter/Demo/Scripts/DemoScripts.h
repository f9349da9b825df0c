// The demo's script assembly "Brelloq.Demo.dll": the scripts the demo scenes carry, written on the
// managed runtime layer like the engine's own managed code. Each reports what it saw through
// Debug.Log ("<Class>: ..."), which the end-to-end test reads from the player's log. Main thread.
#pragma once

#include "Game/Save/SavedValues.h"
#include "Game/Singletons/Singleton.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq::Demo
{
inline constexpr const char* kDemoAssembly = "Brelloq.Demo.dll";
inline constexpr const char* kDemoNamespace = "Brelloq.Demo";

// Turns its object about the up axis at `turnRate` degrees a second from its stored rotation,
// counts its lifecycle messages and runs one coroutine through each kind of wait. Its stored
// fields come from the scene.
class Lantern : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Lantern, OndrelEngine::MonoBehaviour)
public:
    int32_t flickers;
    float turnRate;
    mr::String label;
    OndrelEngine::Vector3 sway;
    mr::Ref<OndrelEngine::GameObject> watched;

    void ctor() { Base::ctor(); }
    void Awake();
    void OnEnable();
    mr::Ref<System::Collections::IEnumerator> Start();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnDisable();
    void OnDestroy();

    // The lifecycle counts, in message order; and the turn so far (degrees), kept in double so
    // that 600 small steps add up exactly enough to compare.
    int32_t m_Awakes, m_Enables, m_Starts, m_Updates, m_FixedUpdates, m_LateUpdates, m_Disables;
    double m_Turned;
    OndrelEngine::Quaternion m_StartRotation;
};

// Loads the second scene of the build additively after `frames` updates and reports the
// operation's progress and completion as it sees them.
class SceneLoader : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SceneLoader, OndrelEngine::MonoBehaviour)
public:
    int32_t frames;
    mr::String sceneName;

    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
};

// In the second scene: says that it runs.
class Beacon : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Beacon, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    int32_t m_Updates;
};

// A save record: written to JSON and read back; and a run counter in the preferences, so that
// a second run with the same home folder reads what the first wrote.
class SaveRecord : public mr::Object
{
    MR_CLASS(SaveRecord, mr::Object)
public:
    int32_t level;
    float progress;
    mr::String player;
    void ctor() { Base::ctor(); }
};

class Keeper : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Keeper, OndrelEngine::MonoBehaviour)
public:
    mr::String prefsKey;
    void ctor() { Base::ctor(); }
    void Start();
};

// The game's scripts in the player: a scene singleton whose Start runs one game task over a
// sequence of a `delay` second wait, two frames and an end-of-frame call, reporting each step
// with its update count; it also reports its parcel as a JSON value tree and that text's MD5.
class Courier : public Brelloq::Singleton<Courier>
{
    MR_CLASS(Courier, Brelloq::Singleton<Courier>)
public:
    mr::String parcel;
    float delay;

    void ctor() { Base::ctor(); }
    void Start();
    void Update() { ++m_Updates; }
    int32_t m_Updates;
    mr::Ref<Brelloq::Task> m_Task;
};

// The player's saved progress on every device of one cloud account: the lanterns lit (one a run),
// a counter summed over the devices, and the most runs any one device made (the highest kept).
// It hears through the cloud bridge's callback object what other devices saved, merges it, and
// uploads its own data set after `uploadAfter` updates.
class Ledger : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Ledger, OndrelEngine::MonoBehaviour)
public:
    int32_t uploadAfter;

    void ctor() { Base::ctor(); }
    void Awake();
    void Update();
    int32_t m_Updates;
    mr::Ref<Brelloq::SavedIntCounter> m_Lit;
    mr::Ref<Brelloq::SavedInt> m_MostRuns;
};

// In the second scene: makes a small texture on the device the player draws with, samples it,
// then at the end of a frame copies the corner of the drawn frame into it and samples that.
class Easel : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Easel, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
    mr::Ref<OndrelEngine::Texture2D> m_Canvas;
};

// Borrows a square temporary render texture of `size` pixels from the engine's pool and makes it
// its camera's target, so that the camera draws off screen; gives both back when destroyed. After
// the first drawn frame it reads the texture's centre back (the sky its camera clears with).
class Periscope : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Periscope, OndrelEngine::MonoBehaviour)
public:
    int32_t size;

    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
    void OnDestroy();
    mr::Ref<OndrelEngine::RenderTexture> m_Target;
};

} // namespace Brelloq::Demo
