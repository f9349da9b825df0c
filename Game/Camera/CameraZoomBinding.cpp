/*
 * Ties a float tween to the main camera's orthographic size and lets the step's targets play it.
 * Initialise binds the tween and fills an empty target list before it runs StartOverride. After
 * that OnTarget loads a target's own settings into the tween and activates it, and OnStep
 * completes the tween. Without a tween on the object, targets and steps still go to the base
 * class, but nothing here animates the size.
 */
#include "Game/Camera/CameraZoomBinding.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Camera/CameraViewpoint.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void CameraZoomBinding::Initialise()
{
    camera = OndrelEngine::Camera::get_main();
    counter = 0;
    settings = GameUtil::GetOrAddComponent<TweenSettingsBehaviour>(get_gameObject());
    tween = get_gameObject()->GetComponent<FloatTweenBehaviour>();
    if (tween)
    {
        // The lambdas capture this local reference and not the component, so the tween stays on
        // the camera found at start. If that reference tests false, the getter gives 0 and the
        // setter does nothing.
        mr::Ref<OndrelEngine::Camera> bound = camera;
        tween->set_Target(mr::New<ValueAccessor<float>>(
            mr::New<System::Func<float>>(mr::FromLambda([bound]() { return bound ? bound->get_orthographicSize() : 0.0f; })),
            mr::New<System::Action<float>>(mr::FromLambda([bound](float size) {
                if (bound)
                    bound->set_orthographicSize(size);
            }))));
    }
    if (targets->get_Count() == 0)
    {
        mr::Array<mr::Ref<CameraViewpoint>> viewpoints = CameraViewpoint::FindAllSorted();
        if (viewpoints.get_Length() > 0)
        {
            // The array is in ordinal name order, so index 0 goes by character codes: "View10"
            // comes before "View2".
            viewpoints[0]->ApplyForScreen();
            for (int32_t i = 0; i < viewpoints.get_Length(); ++i)
                targets->Add(viewpoints[i]->get_transform());
        }
        else
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"CameraZoomBinding: no targets and no camera viewpoint in the scene"_ms),
                OndrelEngine::LogContextRef(this));
        }
    }
    StartOverride();
}

void CameraZoomBinding::RegisterAppListener()
{
    AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&CameraZoomBinding::OnAppChanged>(mr::Ref<CameraZoomBinding>(this))));
}

void CameraZoomBinding::OnTarget(mr::Ref<OndrelEngine::Transform> target)
{
    Base::OnTarget(target);
    if (!target || !tween)
        return;
    mr::Ref<TweenSettingsBehaviour> own = target->GetComponent<TweenSettingsBehaviour>();
    if (!own)
        return;
    // The settings go in before Activate, so the run starts with this target's values.
    tween->ApplySettings(own->ToSettings());
    tween->Activate(nullptr, 0.0f);
}

void CameraZoomBinding::OnStep(mr::Ref<mr::Object> argument)
{
    Base::OnStep(argument);
    if (tween)
        tween->Complete();
}

void CameraZoomBinding::ScheduleCallback()
{
    Task::Create(mr::New<System::Action<>>(mr::Bind<&CameraZoomBinding::OnDelayed>(mr::Ref<CameraZoomBinding>(this))), false, 2.0f);
}

OndrelEngine::Vector3 CameraZoomBinding::ViewOffset()
{
    // Looks up the main camera on each call, so one must exist. A forward axis of (0, 0, 1) gives
    // (0, 0, -40), to be added to the camera's position for a world point.
    return OndrelEngine::Camera::get_main()->get_transform()->get_forward() * -40.0f;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraZoomBinding, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraZoomBinding");
    MR_FIELD(c, tween, mr::Private);
    MR_FIELD(c, camera, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, RegisterAppListener, mr::Public);
    MR_METHOD(c, ScheduleCallback, mr::Public);
    MR_STATIC_METHOD(c, ViewOffset, mr::Public);
    MR_METHOD(c, OnAppChanged, mr::Private);
    MR_METHOD(c, OnDelayed, mr::Private);
}
