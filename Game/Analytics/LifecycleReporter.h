// LifecycleReporter: a diagnostic component that sends an analytics Design event each time its
// object receives one of the engine messages a designer listed, so that the service shows when
// objects wake, start, update, get enabled and so on. The per-frame update is throttled to one
// event per interval. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class LifecycleReporter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(LifecycleReporter, OndrelEngine::MonoBehaviour)
public:
    using KindList = System::Collections::Generic::List<int32_t>;

    // The message kinds: 0 is the per-frame update; 1 to 6 are awake, start, enable, disable,
    // destroy and application pause.
    static constexpr int32_t kUpdate = 0;
    static constexpr int32_t kAwake = 1;
    static constexpr int32_t kStart = 2;
    static constexpr int32_t kEnable = 3;
    static constexpr int32_t kDisable = 4;
    static constexpr int32_t kDestroy = 5;
    static constexpr int32_t kApplicationPause = 6;
    static constexpr int32_t kKindCount = 7;
    static constexpr float kDefaultInterval = 1.0f;
    static constexpr const char* kIconName = "LifecycleReporter.png";

    mr::Ref<KindList> reportedKinds; // the kinds that produce events
    bool showIcon;                   // the editor gizmo at the object's position
    float updateInterval;            // seconds between two update events
    float lastUpdateReport;          // game time of the last update event

    void ctor();
    // The event id prefix of a kind ("" for a kind out of range).
    static std::u16string_view PrefixOf(int32_t kind);

    void Awake() { Report(kAwake); }
    void Start() { Report(kStart); }
    void OnEnable() { Report(kEnable); }
    void OnDisable() { Report(kDisable); }
    void OnDestroy() { Report(kDestroy); }
    void OnApplicationPause(bool paused);
    void Update();
    void OnDrawGizmos();

private:
    bool Reports(int32_t kind);
    void Report(int32_t kind);
    void Send(int32_t kind);
};
} // namespace Brelloq
