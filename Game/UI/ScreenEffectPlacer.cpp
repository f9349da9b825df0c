/*
 * Fits an effect to its canvas parent and sets it in front of the main camera. Place first rules
 * out edit mode and scenes without effects, then takes the scale from the parent's rectangle and
 * the position from the camera, and prewarms the particles last. A missing part is logged through
 * ReportUnplaced and ends the placement at that point.
 */
#include "Game/UI/ScreenEffectPlacer.h"

#include "Game/Scenes/SceneEntry.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace Brelloq
{
namespace
{
// The message names the object, and the placer is passed as the log's context. The placer's game
// object is read here, so it has to be live.
void ReportUnplaced(mr::Ref<ScreenEffectPlacer> placer, mr::String what)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ScreenEffectPlacer: "_ms, placer->get_gameObject()->get_name(),
                                      u" is not placed: "_ms, what)),
        mr::Ref<OndrelEngine::Object>(placer));
}
} // namespace

void ScreenEffectPlacer::Place()
{
    // Outside play mode the object is left untouched.
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    mr::Ref<SceneEntry> current = SceneEntry::get_Current();
    // Without a current scene entry the effect is placed as usual. In an excluded scene the whole
    // object is switched off, not just this component.
    if (current && (SceneEntry::IsExcludedFromResume(current->id) || current->sceneName == TextOf(kNoEffectsScene)))
    {
        get_gameObject()->SetActive(false);
        return;
    }
    mr::Ref<ScreenEffectPlacer> self(this);
    // The cast gives null for a plain transform, which the check below reports.
    mr::Ref<OndrelEngine::RectTransform> own = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(get_transform()));
    mr::Ref<OndrelEngine::Transform> parent = get_transform()->get_parent();
    mr::Ref<OndrelEngine::RectTransform> parentRect =
        IsLive(parent) ? mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(parent)) : nullptr;
    mr::Ref<OndrelEngine::Canvas> canvas =
        mr::As<OndrelEngine::Canvas>(mr::Ref<mr::Object>(GetComponentInParent(mr::TypeOf<OndrelEngine::Canvas>())));
    if (!IsLive(own) || !IsLive(parentRect) || !IsLive(canvas))
    {
        ReportUnplaced(self, u"it needs a rect transform under a rect transform of a canvas"_ms);
        return;
    }
    const OndrelEngine::Rect rect = OndrelEngine::RectTransformUtility::PixelAdjustRect(parentRect, canvas);
    // The parent's size goes into the scale, not into the rectangle's own size: a parent of 1080
    // by 1920 gives a scale of (1080, 1920, 1), so an effect one unit wide and high covers it.
    own->set_localScale(OndrelEngine::Vector3(rect.get_width(), rect.get_height(), 1.0f));
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    // The scale is already set here; without a camera only the position and the prewarming are
    // left out.
    if (!IsLive(camera))
    {
        ReportUnplaced(self, u"there is no main camera"_ms);
        return;
    }
    mr::Ref<OndrelEngine::Transform> view = camera->get_transform();
    // The forward vector has length 1, so kCameraDistance is the actual distance from the camera
    // in world units.
    own->set_position(view->get_position() + view->get_forward() * kCameraDistance);
    mr::Ref<OndrelEngine::ParticleSystem> particles = GetComponent<OndrelEngine::ParticleSystem>();
    // Particles are optional. Prewarming comes last so that it runs with the final scale and
    // position.
    if (IsLive(particles))
        ObjectUtil::PrewarmParticles(particles, kPrewarmSeconds);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ScreenEffectPlacer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScreenEffectPlacer");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private).Virtual();
    MR_METHOD(c, Place, mr::Public);
}
