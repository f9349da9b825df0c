/*
 * Connects a pointer handle to its stepped value group, lights it, and turns drags into value
 * changes. Start resolves the group, picks the highlight material and only then creates the
 * setHighlight delegate, so a handle without a group keeps its gesture but never lights on a move.
 * For the rotating handler, OnMoved must come before OnDrag: it records the centre and the first
 * offset, and each accepted drag measures its angle from the last offset and replaces it.
 */
#include "Game/Stepped/SteppedValueHandle.h"

#include <cmath>

#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

namespace Brelloq
{
void SteppedValueHandle::Start()
{
    // Runs before the group check, so the gesture is attached even when the target turns out to be
    // no group.
    AttachGesture();
    group = mr::As<SteppedValueAnimator>(mr::Ref<mr::Object>(target));
    if (!group)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"SteppedValueHandle: the handle's target is no stepped value group"_ms),
            OndrelEngine::LogContextRef(this));
        return;
    }
    if (mr::Ref<GameBehaviourBase> indicator = mr::As<GameBehaviourBase>(mr::Ref<mr::Object>(GetComponentInParent(mr::TypeOf<GameBehaviourBase>()))))
        group->RegisterIndicator(indicator);
    PrepareHighlight();
    // Created even when no highlight material was found; SetHighlight then returns early because
    // there is no tween.
    setHighlight = mr::New<System::Action<bool>>(mr::Bind<&SteppedValueHandle::SetHighlight>(mr::Ref<SteppedValueHandle>(this)));
}

void SteppedValueHandle::PrepareHighlight()
{
    // Reads the stored instance directly instead of through LockedSingletonInstance, so a missing
    // indicator object is not searched for or created here.
    mr::Ref<ActivationIndicator> indicators = Singleton<ActivationIndicator>::S().instance;
    mr::Ref<OndrelEngine::Material> chosen;
    if (IsLive(indicators) && indicators->materials)
    {
        mr::Array<mr::Ref<OndrelEngine::Renderer>> renderers = GetComponentsInChildren<OndrelEngine::Renderer>(false);
        // The material list is the outer loop, so its order decides: if renderers under the handle
        // use both the first and the second listed material, the first is chosen whatever the
        // renderer order.
        for (int32_t m = 0; m < indicators->materials->get_Count() && !chosen; ++m)
        {
            mr::Ref<OndrelEngine::Material> candidate = indicators->materials->get_Item(m);
            for (int32_t r = 0; IsLive(candidate) && renderers && r < renderers.get_Length() && !chosen; ++r)
                if (mr::Ref<OndrelEngine::Renderer> renderer = renderers[r].Get(); IsLive(renderer) && renderer->get_sharedMaterial() == candidate)
                    chosen = candidate;
        }
    }
    if (!chosen)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"SteppedValueHandle: no highlight material under the handle"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    // The added tween has an empty Awake, so it does nothing until the fields and settings below
    // are filled in. Initialize must stay last.
    highlight = mr::As<MaterialFloatTween>(mr::Ref<mr::Object>(get_gameObject()->AddComponent(mr::TypeOf<HandleHighlightTween>())));
    highlight->material = chosen;
    highlight->propertyName = u"_Glow"_ms;
    highlight->useRenderer = false;
    mr::Ref<TweenSettings> settings = mr::New<TweenSettings>();
    settings->kind = 1;
    settings->valueA = 3.0f;
    // Taken once from the material's present glow: a glow of 2 with the default factor 1.5 gives
    // 3.
    settings->valueB = chosen->GetFloat(u"_Glow"_ms) * glowFactor;
    highlight->ApplySettings(settings);
    highlight->Initialize();
}

void SteppedValueHandle::OnMoved(mr::Ref<Gestures::TransformGesture> movedGesture)
{
    Base::OnMoved(movedGesture);
    // With highlightOnHover set, a move does not light the handle. setHighlight is empty when
    // Start found no group.
    if (!highlightOnHover && setHighlight)
        setHighlight->Invoke(true);
}

void SteppedValueHandle::SetHighlight(bool on)
{
    if (!IsLive(highlight))
        return;
    // A request to light up while the group is blocked switches the highlight off rather than
    // leaving it as it was. Without a group the request passes unchanged.
    highlight->set_State(on && !(group && group->IsBlocked()));
}

void DragRotateHandler::OnMoved(mr::Ref<Gestures::TransformGesture> movedGesture)
{
    Base::OnMoved(movedGesture);
    if (!movedGesture)
        return;
    mr::Ref<OndrelEngine::Collider> collider = movedGesture->GetComponent<OndrelEngine::Collider>();
    if (!IsLive(collider))
        return;
    // The centre must be set before the offset, because GetOffset subtracts it. Without a live
    // collider both keep their earlier values.
    targetCenter = collider->get_bounds().m_Center;
    lastOffset = GetOffset(movedGesture);
}

OndrelEngine::Vector3 DragRotateHandler::GetOffset(mr::Ref<Gestures::TransformGesture> dragged)
{
    return dragged->get_WorldTransformCenter() - targetCenter;
}

void DragRotateHandler::OnDrag(mr::Ref<Gestures::TransformGesture> dragged)
{
    const Vector3 d = GetOffset(dragged);
    // Near the centre a small movement would sweep a large angle, so such points are ignored and
    // lastOffset stays at the last accepted one. The negated test also rejects a NaN distance.
    if (!(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > dragThreshold) || !group)
        return;
    Vector3 axis(0.0f, 0.0f, 1.0f);
    if (mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main(); IsLive(camera))
        axis = camera->get_transform()->get_forward();
    const Vector3 cross = Vector3::Cross(lastOffset, d);
    // Both atan2 arguments scale with the two lengths, so only the angle counts. From (1,0,0) to
    // (0,1,0) about (0,0,1) the cross part is 1 and the dot part 0, giving +90 degrees. The result
    // lies within half a turn either way, so a larger sweep between two calls reads as the
    // opposite direction.
    const float angle = std::atan2(Vector3::Dot(cross, axis), Vector3::Dot(lastOffset, d)) * 57.29578f;
    lastOffset = d;
    // Dividing by 90 makes a quarter turn one step: 45 degrees at value 2 asks for 2.5.
    group->SetDragValue(angle / 90.0f + group->value);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::HandleHighlightTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "HandleHighlightTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
}

MR_DESCRIBE(Brelloq::SteppedValueHandle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueHandle");
    MR_FIELD(c, highlightOnHover, mr::Public);
    MR_FIELD(c, glowFactor, mr::Public);
    MR_FIELD(c, group, mr::Private);
    MR_FIELD(c, setHighlight, mr::Private);
    MR_FIELD(c, highlight, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, IsBlockedByOwner, mr::Protected).Virtual();
    MR_METHOD(c, OnMoved, mr::Protected).Virtual();
    MR_METHOD(c, SetHighlight, mr::Public);
}

MR_DESCRIBE(Brelloq::DragRotateHandler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DragRotateHandler");
    MR_FIELD(c, dragThreshold, mr::Public);
    MR_FIELD(c, targetCenter, mr::Private);
    MR_FIELD(c, lastOffset, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnMoved, mr::Protected).Virtual();
    MR_METHOD(c, GetOffset, mr::Public);
    MR_METHOD(c, OnDrag, mr::Public);
}
