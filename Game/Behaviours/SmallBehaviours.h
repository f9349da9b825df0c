// Small behaviours and holders of the world interaction: TapToSkip (a click finishes another
// behaviour's step at once), SnapshotRenderer (one camera render into a texture), StubStepBehaviour (a step that only reports an error), GizmoMarker (an
// editor-only cube on a carrier) with the shared GizmoColours, ProgressCounters (the class-wide
// stored counters) and StyleSettings (a component of style values). Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Values/ValueAccessor.h"
#include "Game/World/Carrier.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"

namespace Brelloq
{
class TapToSkip : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TapToSkip, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<GameBehaviourBase> target;

    void ctor() { Base::ctor(); }
    // Without a target: an error, and the component disables itself.
    void Start();
    // A press of mouse button 0 this frame skips the target's running step.
    void Update();
};

// Renders its camera once into a texture with the camera's image effect switched on for that one
// render only.
class SnapshotRenderer : public GameBehaviourBase
{
    MR_CLASS(SnapshotRenderer, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::Camera> snapshotCamera;
    mr::Ref<OndrelEngine::RenderTexture> snapshotTarget;

    void ctor() { Base::ctor(); }
    void RenderSnapshot();
};

class StubStepBehaviour : public GameBehaviourBase
{
    MR_CLASS(StubStepBehaviour, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    // A fresh sequence per call: logs an error when first advanced and yields nothing.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};

// The two colour settings of the picking code's gizmos.
class GizmoColours : public mr::Object
{
    MR_CLASS(GizmoColours, mr::Object)
public:
    struct Statics
    {
        OndrelEngine::Color selectionColour;
        OndrelEngine::Color sharedColour;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }
};

class GizmoMarker : public Carrier
{
    MR_CLASS(GizmoMarker, Carrier)
public:
    bool drawGizmo;

    void ctor() { Base::ctor(); }
    // A solid cube of 1.1 in the shared gizmo colour at the object's position, when drawGizmo.
    void OnDrawGizmos();
};

class ProgressCounters : public mr::Object
{
    MR_CLASS(ProgressCounters, mr::Object)
public:
    static constexpr std::u16string_view kReviewAgreementsKey = u"progress.reviewAgreements";
    struct Statics
    {
        // Times the player agreed to the review prompt; saved at once on every write.
        mr::Ref<ValueAccessor<int32_t>> reviewAgreements;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }
};

class StyleSettings : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(StyleSettings, OndrelEngine::MonoBehaviour)
public:
    using StyleList = System::Collections::Generic::List<mr::Ref<StyleSettings>>;

    bool showShadow;
    bool showOutline;
    float shadowAlpha;
    float outlineWidth;
    int32_t fontSize;
    int32_t lineSpacing;
    int32_t smallFontSize;
    float padding;
    OndrelEngine::Color textColour;
    bool wrapText;
    bool richText;
    bool bestFit;
    OndrelEngine::Color backgroundColour;
    OndrelEngine::Color highlightColour;
    OndrelEngine::Vector4 margins;
    bool animate;
    int32_t maxLines;

    struct Statics
    {
        mr::Ref<StyleList> all;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();
};
} // namespace Brelloq
