/*
 * Holds the code of several small, mostly independent behaviours and of the class-wide values some
 * of them use, followed by their runtime descriptions. References set from outside are tested with
 * IsLive before use, and a missing one that is essential is logged with the behaviour as context.
 * The static constructors fill the shared values; GizmoMarker, for one, draws with a colour that
 * GizmoColours sets up this way.
 */
#include "Game/Behaviours/SmallBehaviours.h"

#include "Game/Prefs/PrefsUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/View/ImageEffectBase.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// A free coroutine that takes its behaviour as a Ref by value, so the reference is copied into the
// coroutine's frame and is still there when the sequence is first advanced, after StepBody has
// returned.
mr::Enumerator ReportStub(mr::Ref<StubStepBehaviour> behaviour)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"StubStepBehaviour: this step has no work of its own"_ms), OndrelEngine::LogContextRef(behaviour));
    // This statement is what makes the function a coroutine; without it the error would be logged
    // at the call and no sequence would be returned.
    co_return;
}
} // namespace

void TapToSkip::Start()
{
    if (IsLive(target))
        return;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TapToSkip: no behaviour to skip; disabled"_ms), OndrelEngine::LogContextRef(this));
    // Disabling stops the per-frame Update, so a target assigned later has no effect until the
    // component is enabled again.
    set_enabled(false);
}

void TapToSkip::Update()
{
    // The target is tested again on each frame, since it can be destroyed after Start has accepted
    // it.
    if (IsLive(target) && OndrelEngine::Input::GetMouseButtonDown(0))
        target->Skip();
}

// The order matters: the texture and the effect must both be in place before Render and are taken
// away after it. Afterwards the camera has no target texture and the effect is disabled, whatever
// they were before the call.
void SnapshotRenderer::RenderSnapshot()
{
    if (!IsLive(snapshotCamera))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"SnapshotRenderer: no camera to render"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    snapshotCamera->set_targetTexture(snapshotTarget);
    // The effect is optional; without one the camera still renders, only plain.
    mr::Ref<ImageEffectBase> effect = snapshotCamera->GetComponent<ImageEffectBase>();
    if (IsLive(effect))
        effect->set_enabled(true);
    snapshotCamera->Render();
    if (IsLive(effect))
        effect->set_enabled(false);
    snapshotCamera->set_targetTexture(nullptr);
}

GameBehaviourBase::StepSequence StubStepBehaviour::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return ReportStub(mr::Ref<StubStepBehaviour>(this));
}

void GizmoColours::cctor()
{
    // The green and blue parts are 235/255 and 4/255, which with full red gives an opaque yellow.
    StaticsStorage().selectionColour = OndrelEngine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    // Alpha 0.5 leaves the objects behind a marker's cube visible through it.
    StaticsStorage().sharedColour = OndrelEngine::Color(0.0f, 1.0f, 1.0f, 0.5f);
}

void GizmoMarker::OnDrawGizmos()
{
    if (!drawGizmo)
        return;
    // Gizmos draw in the colour set last, so this has to come before the cube.
    OndrelEngine::Gizmos::set_color(GizmoColours::S().sharedColour);
    OndrelEngine::Gizmos::DrawCube(get_transform()->get_position(), OndrelEngine::Vector3(1.1f, 1.1f, 1.1f));
}

void ProgressCounters::cctor()
{
    StaticsStorage().reviewAgreements =
        PrefsUtil::CreateIntPreference(mr::String::FromUtf16(kReviewAgreementsKey.data(), kReviewAgreementsKey.size()), 0, true);
}

void StyleSettings::cctor()
{
    // Created once for the class, so code that reads the list finds it empty rather than null.
    StaticsStorage().all = mr::New<StyleList>();
}

// Gives a fresh component opaque black text on opaque white. The highlight equals the selection
// colour of GizmoColours, but as a separate literal, so changing one leaves the other as it is.
void StyleSettings::ctor()
{
    showShadow = true;
    showOutline = true;
    shadowAlpha = 0.5f;
    outlineWidth = 0.5f;
    fontSize = 20;
    lineSpacing = 2;
    smallFontSize = 14;
    padding = 0.5f;
    textColour = OndrelEngine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    wrapText = true;
    richText = true;
    bestFit = true;
    backgroundColour = OndrelEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    highlightColour = OndrelEngine::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    margins = OndrelEngine::Vector4(1.0f, 0.5f, 0.5f, 0.0f);
    animate = true;
    maxLines = 5;
    Base::ctor();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapToSkip, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapToSkip");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}

MR_DESCRIBE(Brelloq::SnapshotRenderer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SnapshotRenderer");
    MR_FIELD(c, snapshotCamera, mr::Public);
    MR_FIELD(c, snapshotTarget, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, RenderSnapshot, mr::Public);
}

MR_DESCRIBE(Brelloq::StubStepBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StubStepBehaviour");
    MR_CTOR(c, ctor);
    // Described as virtual because it overrides the step body of GameBehaviourBase.
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::GizmoColours, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GizmoColours");
    MR_STATIC_FIELD(c, selectionColour, mr::Public);
    MR_STATIC_FIELD(c, sharedColour, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::GizmoMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GizmoMarker");
    MR_FIELD(c, drawGizmo, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
}

MR_DESCRIBE(Brelloq::ProgressCounters, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProgressCounters");
    MR_STATIC_FIELD(c, reviewAgreements, mr::Public);
    MR_CTOR(c, ctor);
}

// The instance fields appear in the order of the class declaration; a field added there needs its
// own line here to be known to the runtime.
MR_DESCRIBE(Brelloq::StyleSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StyleSettings");
    MR_FIELD(c, showShadow, mr::Public);
    MR_FIELD(c, showOutline, mr::Public);
    MR_FIELD(c, shadowAlpha, mr::Public);
    MR_FIELD(c, outlineWidth, mr::Public);
    MR_FIELD(c, fontSize, mr::Public);
    MR_FIELD(c, lineSpacing, mr::Public);
    MR_FIELD(c, smallFontSize, mr::Public);
    MR_FIELD(c, padding, mr::Public);
    MR_FIELD(c, textColour, mr::Public);
    MR_FIELD(c, wrapText, mr::Public);
    MR_FIELD(c, richText, mr::Public);
    MR_FIELD(c, bestFit, mr::Public);
    MR_FIELD(c, backgroundColour, mr::Public);
    MR_FIELD(c, highlightColour, mr::Public);
    MR_FIELD(c, margins, mr::Public);
    MR_FIELD(c, animate, mr::Public);
    MR_FIELD(c, maxLines, mr::Public);
    MR_STATIC_FIELD(c, all, mr::Private);
    MR_CTOR(c, ctor);
}
