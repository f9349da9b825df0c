/*
 * Works in two stages: the viewpoint is chosen at once, while the canvas is bound through a chain
 * of callbacks. SelectViewpoint registers a scene-ready handler, which calls ScheduleHandler,
 * which in turn queues BindCanvas for the next frame. Each queued step holds a reference to the
 * binder and checks that it is still live before using it, because the object may be destroyed
 * while the step waits.
 */
#include "Game/UI/CanvasCameraBinder.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace Brelloq
{
void CanvasCameraBinder::SelectViewpoint()
{
    mr::Array<mr::Ref<CameraViewpoint>> candidates = CameraViewpoint::FindAllSorted();
    bool ambiguous = false;
    if (candidates.get_Length() == 0)
    {
        OndrelEngine::Debug::LogError(u"CanvasCameraBinder: the scene has no viewpoint"_ms, mr::Ref<OndrelEngine::Object>(this));
        ambiguous = true;
    }
    else if (candidates.get_Length() > 1)
    {
        if (!IsLive(viewpoint))
        {
            OndrelEngine::Debug::LogError(u"CanvasCameraBinder: the scene has several viewpoints and none is assigned"_ms,
                mr::Ref<OndrelEngine::Object>(this));
            ambiguous = true;
        }
    }
    else
        viewpoint = candidates[0];
    // With no candidate, a viewpoint assigned beforehand can still be live: it is applied and then
    // its object is switched off. With several candidates and none assigned, viewpoint is not live
    // and the block is skipped.
    if (IsLive(viewpoint))
    {
        viewpoint->ApplyForScreen();
        if (ambiguous)
            viewpoint->get_gameObject()->SetActive(false);
    }
    if (AppFlowManager::SingletonExists())
    {
        mr::Ref<CanvasCameraBinder> self(this);
        AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<System::Action<>>(mr::FromLambda([self] {
            if (IsLive(self))
                self->ScheduleHandler();
        })));
    }
}

void CanvasCameraBinder::ScheduleHandler()
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    mr::Ref<CanvasCameraBinder> self(this);
    Task::CallAfterFrames(1, mr::New<System::Action<>>(mr::FromLambda([self] {
        if (IsLive(self))
            self->BindCanvas();
    })), false);
}

void CanvasCameraBinder::BindCanvas()
{
    mr::Ref<OndrelEngine::Canvas> own = GetComponent<OndrelEngine::Canvas>();
    // Both canvases are looked up before the move, since SetParent changes what get_parent
    // returns.
    mr::Ref<OndrelEngine::Transform> parentTransform = get_transform()->get_parent();
    mr::Ref<OndrelEngine::Canvas> parent = parentTransform ? parentTransform->GetComponent<OndrelEngine::Canvas>() : nullptr;
    if (!IsLive(own) || !IsLive(parent))
    {
        OndrelEngine::Debug::LogError(u"CanvasCameraBinder: a canvas under a canvas is needed"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    get_transform()->SetParent(parent->get_transform()->get_parent(), true);
    // The copy comes first so that it reads the parent's settings before the switch to WorldSpace
    // below. The plane distance follows it, so kPlaneDistance stands whatever the copy wrote.
    ObjectUtil::CopyCanvasSettings(own, parent);
    own->set_planeDistance(kPlaneDistance);
    parent->set_renderMode(OndrelEngine::RenderMode::WorldSpace);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CanvasCameraBinder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CanvasCameraBinder");
    MR_FIELD(c, viewpoint, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SelectViewpoint, mr::Public);
    MR_METHOD(c, ScheduleHandler, mr::Public);
    MR_METHOD(c, BindCanvas, mr::Public);
}
