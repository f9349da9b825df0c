// The application's one-time start-up.
#include "Game/App/AppHelpers.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Services/EventTracker.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Services/ServiceState.h"
#include "Game/Services/WorldInteractionInit.h"
#include "Game/Screens/SettingsPanel.h"
#include "Game/Util/GameUtil.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"

namespace Brelloq
{
// Runs the steps in a fixed order on the caller's thread and marks itself done only after the last
// one. An exception from a step therefore leaves startupDone clear, and the next call begins again
// from the top.
void AppHelpers::RunStartup()
{
    Statics& statics = S();
    if (statics.startupDone)
        return;
    // The splash screen's hide routine calls RunStartup before its scaled wait, so that wait
    // starts from a time scale of 1 unless a later step changes it.
    OndrelEngine::Time::set_timeScale(1.0f);
    ServiceState::EnsureInstance(false);
    CloudSyncController::EnsureInstance(false);
    SettingsPanel::ApplyFrameRate(false);
    LocalizationManager::Initialize();

    const int32_t deviceType = OndrelEngine::SystemInfo::get_deviceType();
    // An unknown type is reported but does not stop the start-up. The orientation choice below
    // tests only for the desktop type, and whatever else comes back gets portrait.
    if (deviceType == kUnknownDeviceType)
        OndrelEngine::Debug::LogError(mr::String::Concat(u"AppHelpers: the device type is unknown; model "_ms, OndrelEngine::SystemInfo::get_deviceModel()));
    OndrelEngine::Screen::set_orientation(deviceType == kDesktopDeviceType ? OndrelEngine::ScreenOrientation::LandscapeLeft
                                                                           : OndrelEngine::ScreenOrientation::Portrait);
    OndrelEngine::Screen::set_sleepTimeout(kSleepTimeout);
    PlatformServices::get_Instance()->Initialize();

    // The prefab is instantiated only when the search finds no live event system, so a scene that
    // brings its own does not end up with two.
    if (OndrelEngine::Object::op_Implicit(
            mr::As<OndrelEngine::Object>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<OndrelEngine::UI::UiEventSystem>())))))
        OndrelEngine::Debug::Log(u"AppHelpers: the scene has its UI event system"_ms);
    else
        GameUtil::LoadAndInstantiate(mr::String::FromUtf16(kEventSystemPrefabPath.data(), kEventSystemPrefabPath.size()), false);

    // A missing gyroscope is logged and the remaining steps still run.
    if (mr::Ref<OndrelEngine::Gyroscope> gyro = OndrelEngine::Input::get_gyro())
        gyro->set_enabled(false);
    else
        OndrelEngine::Debug::LogError(u"AppHelpers: the device has no gyroscope"_ms);
    OndrelEngine::Application::set_runInBackground(false);
    LayerTable::Initialize();
    WorldInteractionInit::Run();
    GeometryUtil::Prepare();
    CloudSyncController::StartListeners();
    // The tracker's instance has to exist before FinishStartup is called on the class two steps
    // later.
    EventTracker::EnsureInstance(false);
    CloudSyncController::StartProgress();
    EventTracker::FinishStartup();
    statics.startupDone = true;
}
} // namespace Brelloq
