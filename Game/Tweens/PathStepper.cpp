/*
 * Holds the logging and settings helpers that the PathStepper template calls, and the stepper that
 * walks through components. StartUp creates the default settings and may activate the tween;
 * StepNext then calls StepTo, which sets the end point and the settings for that leg.
 */
#include "Game/Tweens/PathStepper.h"

#include <string>

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace PathStepperDetail
{
mr::String Decimal(int32_t value)
{
    return mr::String::FromUtf8(std::to_string(value).c_str());
}

// Called before StepNext resets the index, so a finished path of three way-points reports index 3
// of 3.
void LogPastTheEnd(mr::Ref<GameBehaviourBase> stepper, int32_t index, int32_t length)
{
    mr::Array<mr::Ref<mr::Object>> parts = mr::Array<mr::Ref<mr::Object>>::New(6);
    parts[0] = mr::Ref<mr::Object>(u"PathStepper: past the last way-point in "_ms);
    parts[1] = mr::Ref<mr::Object>(OndrelEngine::Application::GetActiveSceneName());
    parts[2] = mr::Ref<mr::Object>(u", index "_ms);
    parts[3] = mr::Ref<mr::Object>(Decimal(index));
    parts[4] = mr::Ref<mr::Object>(u" of "_ms);
    parts[5] = mr::Ref<mr::Object>(Decimal(length));
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(parts)), mr::Ref<OndrelEngine::Object>(stepper));
}

void DescribeBadIndex(mr::Ref<GameBehaviourBase> stepper, int32_t index)
{
    ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(stepper), mr::String::Concat(u"PathStepper: no way-point at index "_ms, Decimal(index)));
}

mr::Ref<TweenSettingsBehaviour> AddSettings(mr::Ref<GameBehaviourBase> stepper, EaseType easing, float speed)
{
    mr::Ref<TweenSettingsBehaviour> settings =
        mr::As<TweenSettingsBehaviour>(mr::Ref<mr::Object>(stepper->get_gameObject()->AddComponent(mr::TypeOf<TweenSettingsBehaviour>())));
    if (settings)
        settings->Configure(static_cast<int32_t>(easing), speed);
    return settings;
}
} // namespace PathStepperDetail

void ComponentPathStepper::StartUp()
{
    // Must run before Activate: it creates the defaultSettings that StepTo falls back on.
    Base::StartUp();
    if (autoStart && waypoints && waypoints.get_Length() > 0)
        Activate();
}

void ComponentPathStepper::StepTo(mr::Ref<OndrelEngine::Component> waypoint, Vector3 current)
{
    (void)current;
    // An empty slot keeps the previous to and settings, while StepNext still counts it as a step.
    if (!waypoint)
        return;
    // Measured from Origin, as from is: origin (1, 0, 0) and way-point (4, 2, 0) give (3, 2, 0).
    to = waypoint->get_transform()->get_position() - Origin();
    mr::Ref<TweenSettingsBehaviour> own = waypoint->GetComponent<TweenSettingsBehaviour>();
    ApplySettingsFrom(own ? own : defaultSettings);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ComponentPathStepper, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ComponentPathStepper");
    MR_CTOR(c, ctor);
    MR_METHOD(c, StartUp, mr::Protected).Virtual();
    MR_METHOD(c, StepTo, mr::Protected).Virtual();
}
