// AppHelpers: the application's one-time start-up (RunStartup: time scale, frame rate, localisation,
// orientation, sleep time-out, platform services, the scene's UI event system, gyroscope, layers,
// world-interaction set-up, geometry helpers, cloud-sync start, analytics keys), run by whichever
// comes first of the splash screen and the scene's application flow manager, and the small
// operations the world-interaction code shares: here the recognition of interaction targets, the
// component kind that drag handles move (no class of the game is one yet). Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class AppHelpers : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AppHelpers, OndrelEngine::MonoBehaviour)
public:
    // The prefab of the object every scene needs (its UI event system), made when a scene lacks one.
    static constexpr std::u16string_view kEventSystemPrefabPath = u"App/EventSystem";
    static constexpr int32_t kDesktopDeviceType = 3;
    static constexpr int32_t kUnknownDeviceType = 0;
    static constexpr int32_t kSleepTimeout = 60;

    struct Statics
    {
        bool startupDone;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    // Once per process; a later call returns at once. The flag is set only at the end.
    static void RunStartup();
    static bool get_StartupDone() { return S().startupDone; }
    // The object when it is an interaction target, else null (null for null).
    static mr::Ref<mr::Object> AsTarget(mr::Ref<mr::Object> object) { return nullptr; }
};
} // namespace Brelloq
