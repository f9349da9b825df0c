#include "Game/App/AppFlowManager.h"

#include <cmath>

#include "Game/App/AppHelpers.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Config/GameConfig.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/Task.h"
#include "Game/UI/FittedLabel.h"
#include "Game/UI/ScreenHost.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/View/AspectScale.h"
#include "Game/World/Carrier.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/World/SteppedValueAnimator.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Platform/Simd/Simd4.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;

// The engine platform value on which the debug time scale works in any build.
constexpr int32_t kTimeScalePlatform = 7;
constexpr float kMinTimeScale = 0.1f;
constexpr float kMaxTimeScale = 5.0f;
// How many placeables ahead of the one being tested the position walk starts fetching.
constexpr int32_t kFetchAhead = 16;

// A projector's values copied into the walk's frame: the internal call that reads each position
// may, as far as the compiler knows, change any object, so a field read through the projector or
// the filter would be read again for every placeable. Any other projector is called as it is.
template <class TProjector>
struct LocalProjection
{
    explicit LocalProjection(TProjector& p) : projector(p) {}
    bool Accepts(Vector3 p, float tolerance, float radius, const Vector3& centre) const
    {
        return ProximityFilter::AcceptsProjection(p, projector.Project(p), tolerance, radius, centre);
    }
    TProjector& projector;
};
// The plane's projection and the filter's two tests on four lanes (x, y, z, 0). Each lane is the
// scalar operation of PlaneProjector::ProjectOnto and ProximityFilter::AcceptsProjection on its
// component, and each sum adds the components in their order ((x + y) + z), so a placeable passes
// exactly when it passes those; the walk then spends fewer instructions on each placeable (it
// keeps four vectors across the position read, not nine floats).
template <>
struct LocalProjection<PlaneProjector>
{
    explicit LocalProjection(const PlaneProjector& p)
        : normal(Lanes(p.normal)), unitNormal(Lanes(p.unitNormal)), planePoint(Lanes(p.planePoint))
    {
    }
    bool Accepts(Vector3 p, float tolerance, float radius, const Vector3& centre) const
    {
        const simd::float4 point = Lanes(p);
        const float distance = Sum(simd::Mul(normal, simd::Sub(point, planePoint)));
        const simd::float4 off = simd::Sub(point, simd::Add(point, simd::Mul(unitNormal, simd::Splat(-distance))));
        if (Sum(simd::Mul(off, off)) >= tolerance)
            return false;
        if (radius == 0.0f)
            return true;
        const simd::float4 fromCentre = simd::Sub(point, Lanes(centre));
        return std::fabs(Sum(simd::Mul(fromCentre, fromCentre)) - radius * radius) < tolerance;
    }
    static simd::float4 Lanes(Vector3 v) { return simd::Set(v.x, v.y, v.z, 0.0f); }
    static float Sum(simd::float4 v) { return simd::GetLane<0>(v) + simd::GetLane<1>(v) + simd::GetLane<2>(v); }
    const simd::float4 normal, unitNormal, planePoint;
};

// The index of the first placeable from `from` on that the filter accepts, or count. A plain loop
// (the generator below resumes once per accepted placeable, not per placeable). The walk is made
// for the projector's own class: for the plane and axis projectors (final classes) the projection
// is applied inline, any other goes through the interface.
template <class TProjector>
int32_t NextAccepted(const mr::Array<mr::Ref<Placeable>>& placeables, const mr::Array<mr::Ref<OndrelEngine::Transform>>& transforms,
    const ProximityFilter& filter, TProjector& projector, float tolerance, int32_t from, int32_t count)
{
    // The transforms are read straight from the array's elements: the walk stays within both
    // arrays' lengths (taken together, so they are the same), and nothing it calls can change them.
    const int32_t limit = transforms ? std::min(count, transforms.get_Length()) : 0;
    const mr::Ref<OndrelEngine::Transform>* const slots = transforms.Data();
    const LocalProjection<TProjector> projection(projector);
    const float radius = filter.radius;
    const Vector3 centre = filter.centre;
    for (int32_t i = from; i < limit; ++i)
    {
        // Each position is a chain of reads through objects that lie apart (the transform's
        // wrapper, then the engine transform); the first two links of the transforms a little
        // ahead are fetched now, so that their reads overlap this one's rather than follow it.
        if (i + kFetchAhead < limit)
            __builtin_prefetch(slots[i + kFetchAhead].get());
        if (i + kFetchAhead / 2 < limit)
            if (const OndrelEngine::Transform* ahead = slots[i + kFetchAhead / 2].get())
                if (const void* native = reinterpret_cast<const void*>(ahead->cachedPtr.m_Value))
                {
                    __builtin_prefetch(native);
                    __builtin_prefetch(static_cast<const char*>(native) + 64);
                }
        // A destroyed placeable (or its transform) is passed over; the placeable is looked at
        // only once its position is accepted (most are not, and each is one more object to read).
        OndrelEngine::Transform* transform = slots[i].get();
        if (transform == nullptr || !transform->IsAlive())
            continue;
        const Vector3 p = transform->get_position();
        if (!projection.Accepts(p, tolerance, radius, centre))
            continue;
        const OndrelEngine::Object* placeable = placeables[i].Get().get();
        if (placeable != nullptr && placeable->IsAlive())
            return i;
    }
    return count;
}

template <class TProjector>
mr::Generator<mr::Ref<Placeable>> WalkAccepted(mr::Array<mr::Ref<Placeable>> placeables, mr::Array<mr::Ref<OndrelEngine::Transform>> transforms,
    mr::Ref<ProximityFilter> filter, mr::Ref<TProjector> projector)
{
    const float tolerance = PointerSelection::StaticsStorage().linkProximityLimit;
    const int32_t count = placeables ? placeables.get_Length() : 0;
    for (int32_t i = NextAccepted(placeables, transforms, *filter, *projector, tolerance, 0, count); i < count;
         i = NextAccepted(placeables, transforms, *filter, *projector, tolerance, i + 1, count))
    {
        mr::Ref<Placeable> accepted = placeables[i];
        co_yield accepted;
    }
}
} // namespace

void AppFlowManager::ctor()
{
    proximityLinker = mr::New<PointerSelection>();
    interactionEnabled = mr::New<ObservableValue<bool>>();
    // Nothing is locked before the first disable.
    interactionEnabled->set_Value(true);
    walkAnimationSpeed = 4.0f;
    items = mr::Array<mr::Ref<WaypointWalker>>::New(0);
    placeables = mr::Array<mr::Ref<Placeable>>::New(0);
    Base::ctor();
}

void AppFlowManager::Start()
{
    AppHelpers::RunStartup();
    Task::RunAtEndOfFrame(mr::New<System::Action<>>(mr::Bind<&AppFlowManager::SetUpScene>(mr::Ref<AppFlowManager>(this))), false);
}

void AppFlowManager::SetUpScene()
{
    Statics& statics = S();
    // 1. The scene's participants.
    placeables = OndrelEngine::Object::FindObjectsOfType<Placeable>();
    items = OndrelEngine::Object::FindObjectsOfType<WaypointWalker>();
    proximityLinker->SetGroups(OndrelEngine::Object::FindObjectsOfType<ConnectablePiece>());
    // 2. The screens below the screen host, inactive ones included.
    mr::Ref<ScreenHost> host = mr::As<ScreenHost>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<ScreenHost>())));
    if (!IsLive(host))
    {
        OndrelEngine::Debug::LogError(u"AppFlowManager: the scene has no screen host; the scene set-up stops"_ms, mr::Ref<OndrelEngine::Object>(this));
        // The scene entry still begins, or the flow would stay loading for the rest of the run.
        SceneEntry::OnSceneStarted();
        return;
    }
    mr::Array<mr::Ref<UiScreenManager>> screens = host->GetComponentsInChildren<UiScreenManager>(true);
    // 3. Start states.
    for (int32_t i = 0; i < screens.get_Length(); ++i)
        screens[i]->ApplyStartState();
    // 4. The first type-wide preparation pass.
    GameUtil::ForEachObjectOfType<AspectScale>();
    // 5, 6. The click cue on every button and toggle, through one shared listener each.
    if (!statics.buttonCue)
        statics.buttonCue = mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([]() { AudioCueManager::PlayCue7(); }));
    if (!statics.toggleCue)
        statics.toggleCue = mr::New<System::Action<bool>>(mr::FromLambda([](bool) { AudioCueManager::PlayCue7(); }));
    mr::Array<mr::Ref<OndrelEngine::UI::PushButton>> buttons = OndrelEngine::Object::FindObjectsOfType<OndrelEngine::UI::PushButton>();
    for (int32_t i = 0; i < buttons.get_Length(); ++i)
        buttons[i]->get_onClick()->AddListener(statics.buttonCue);
    mr::Array<mr::Ref<OndrelEngine::UI::CheckToggle>> toggles = OndrelEngine::Object::FindObjectsOfType<OndrelEngine::UI::CheckToggle>();
    for (int32_t i = 0; i < toggles.get_Length(); ++i)
        toggles[i]->valueChanged->AddListener(statics.toggleCue);
    // 7. The screens' preparation.
    for (int32_t i = 0; i < screens.get_Length(); ++i)
        screens[i]->Initialize();
    // 8. The second type-wide preparation pass.
    GameUtil::ForEachObjectOfType<FittedLabel>();
    // 9, 10. Carriers, then the start-up of the stepped-value groups among them.
    mr::Array<mr::Ref<Carrier>> carriers = OndrelEngine::Object::FindObjectsOfType<Carrier>();
    for (int32_t i = 0; i < carriers.get_Length(); ++i)
        RegisterCarrier(carriers[i]);
    for (int32_t i = 0; i < carriers.get_Length(); ++i)
        if (mr::Ref<SteppedValueAnimator> group = mr::As<SteppedValueAnimator>(mr::Ref<mr::Object>(carriers[i].Get())))
            group->Start();
    // 11. Links.
    proximityLinker->LinkAll();
    // 12. Walkers: the parent-linked ones first, each pass in items order.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < items.get_Length(); ++i)
        {
            mr::Ref<WaypointWalker> walker = items[i];
            const bool linked = mr::As<IParentLink>(mr::Ref<mr::Object>(walker)).ObjectStart() != nullptr;
            if (IsLive(walker) && linked == (pass == 0))
                walker->WakeUp();
        }
    // 13. The scene is ready.
    sceneReady.Invoke();
    // 14. The start step.
    if (IsLive(startStep))
        startStep->Activate(nullptr, 0.0f);
    // 15. The root screen.
    if (IsLive(mr::As<OndrelEngine::Object>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<ScreenRoot>())))))
        ScreenRoot::LockedSingletonInstance()->ShowRootScreen();
    // 16. The scene entry begins.
    SceneEntry::OnSceneStarted();
}

void AppFlowManager::RegisterCarrier(mr::Ref<Carrier> carrier)
{
    if (!IsLive(carrier))
        return;
    carrier->Initialize();
    mr::Ref<Carrier::PieceList> pieces = carrier->GetMemberPieces();
    if (!pieces)
    {
        OndrelEngine::Debug::LogError(u"AppFlowManager: the carrier has no member list"_ms, mr::Ref<OndrelEngine::Object>(carrier));
        return;
    }
    if (mr::As<SelfLinkingCarrier>(mr::Ref<mr::Object>(carrier)))
        return;
    proximityLinker->LinkGroups(pieces);
}

bool AppFlowManager::IsInteractionEnabled()
{
    mr::Ref<AppFlowManager> manager = LockedSingletonInstance();
    return manager && manager->interactionEnabled->get_Value();
}

void AppFlowManager::SetInteractionEnabled(bool enable)
{
    Statics& statics = S();
    if (!enable)
    {
        if (statics.disabledCount == 0)
            if (mr::Ref<AppFlowManager> manager = LockedSingletonInstance())
                manager->interactionEnabled->set_Value(false);
        ++statics.disabledCount;
        return;
    }
    if (statics.disabledCount-- == 1)
    {
        if (mr::Ref<AppFlowManager> manager = LockedSingletonInstance())
            manager->interactionEnabled->set_Value(true);
    }
    else if (statics.disabledCount < 0)
        OndrelEngine::Debug::LogWarning(mr::String::Format(u"AppFlowManager: interaction enabled with no disable outstanding; the count is {0}"_ms,
            statics.disabledCount));
}

void AppFlowManager::ResetInteractionLock()
{
    UiScreenManager::ClearStack();
    SteppedValueAnimator::ResetAll();
    S().disabledCount = 0;
}

mr::Ref<AppFlowManager::PlaceableSequence> AppFlowManager::FindOnPlane(Vector3 normal, Vector3 planePoint, float radius)
{
    mr::Ref<PlaneProjector> projector = mr::New<PlaneProjector>(normal, planePoint);
    mr::Ref<ProximityFilter> filter = mr::New<ProximityFilter>(mr::Ref<IPointProjector>(projector), radius, planePoint);
    TakePlaceableTransforms();
    return mr::MakeSequence<&WalkAccepted<PlaneProjector>>(placeables, placeableTransforms, filter, projector);
}

mr::Ref<AppFlowManager::PlaceableSequence> AppFlowManager::FindOnAxis(Vector3 origin, Vector3 direction, float radius)
{
    mr::Ref<AxisProjector> projector = mr::New<AxisProjector>(origin, direction);
    mr::Ref<ProximityFilter> filter = mr::New<ProximityFilter>(mr::Ref<IPointProjector>(projector), radius, origin);
    TakePlaceableTransforms();
    return mr::MakeSequence<&WalkAccepted<AxisProjector>>(placeables, placeableTransforms, filter, projector);
}

mr::Ref<AppFlowManager::PlaceableSequence> AppFlowManager::FilterPlaceables(mr::Ref<ProximityFilter> filter)
{
    TakePlaceableTransforms();
    return mr::MakeSequence<&WalkAccepted<IPointProjector>>(placeables, placeableTransforms, filter, filter->projector);
}

void AppFlowManager::TakePlaceableTransforms()
{
    if (transformsTakenFor.ObjectStart() == placeables.ObjectStart())
        return;
    const int32_t count = placeables ? placeables.get_Length() : 0;
    placeableTransforms = mr::Array<mr::Ref<OndrelEngine::Transform>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<Placeable> placeable = placeables[i];
        if (IsLive(placeable))
            placeableTransforms[i] = placeable->get_transform();
    }
    transformsTakenFor = placeables;
}

void AppFlowManager::SetTimeScale(float scale)
{
    if (!GameConfig::IsDebugBuild() && OndrelEngine::Application::get_platform() != kTimeScalePlatform)
        return;
    if (std::isnan(scale))
    {
        OndrelEngine::Debug::LogError(u"AppFlowManager: a time scale that is not a number is ignored"_ms);
        return;
    }
    const float clamped = scale < kMinTimeScale ? kMinTimeScale : scale > kMaxTimeScale ? kMaxTimeScale : scale;
    if (OndrelEngine::Time::get_timeScale() == clamped)
        return;
    OndrelEngine::Time::set_timeScale(clamped);
    OndrelEngine::Debug::Log(mr::String::Concat(u"AppFlowManager: time scale "_ms, mr::String::Format(u"{0}"_ms, clamped)));
}

void AppFlowManager::ChangeTimeScale(float step)
{
    SetTimeScale(OndrelEngine::Time::get_timeScale() + step);
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IPointProjector, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IPointProjector");
    MR_METHOD(c, Project, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::PlaneProjector, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlaneProjector").Implements<Brelloq::IPointProjector>();
    MR_FIELD(c, normal, mr::Public);
    MR_FIELD(c, planePoint, mr::Public);
    MR_FIELD(c, unitNormal, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Project, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::AxisProjector, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AxisProjector").Implements<Brelloq::IPointProjector>();
    MR_FIELD(c, origin, mr::Public);
    MR_FIELD(c, direction, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Project, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ProximityFilter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProximityFilter");
    MR_FIELD(c, projector, mr::Public);
    MR_FIELD(c, radius, mr::Public);
    MR_FIELD(c, centre, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Accepts, mr::Public);
}

MR_DESCRIBE(Brelloq::AppFlowManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppFlowManager");
    MR_FIELD(c, startStep, mr::Public);
    MR_FIELD(c, sceneReady, mr::Private);
    MR_FIELD(c, linkVersion, mr::Private).NonSerialized();
    MR_FIELD(c, proximityLinker, mr::Private).NonSerialized();
    MR_FIELD(c, interactionEnabled, mr::Private).NonSerialized();
    MR_FIELD(c, walkAnimationSpeed, mr::Public);
    MR_FIELD(c, drawLinkGizmos, mr::Public);
    MR_FIELD(c, items, mr::Private).NonSerialized();
    MR_FIELD(c, placeables, mr::Private).NonSerialized();
    MR_FIELD(c, placeableTransforms, mr::Private).NonSerialized();
    MR_FIELD(c, transformsTakenFor, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, disabledCount, mr::Private);
    MR_STATIC_FIELD(c, buttonCue, mr::Private);
    MR_STATIC_FIELD(c, toggleCue, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_SceneReady, mr::Public);
    MR_METHOD(c, remove_SceneReady, mr::Public);
    MR_PROPERTY_GET(c, Items);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, SetUpScene, mr::Public);
    MR_METHOD(c, RegisterCarrier, mr::Public);
    MR_STATIC_METHOD(c, IsInteractionEnabled, mr::Public);
    MR_STATIC_METHOD(c, SetInteractionEnabled, mr::Public);
    MR_STATIC_METHOD(c, ResetInteractionLock, mr::Public);
    MR_METHOD(c, NotifyGroupAttached, mr::Public);
    MR_METHOD(c, NotifyGroupDetached, mr::Public);
    MR_METHOD(c, FindOnPlane, mr::Public);
    MR_METHOD(c, FindOnAxis, mr::Public);
    MR_METHOD(c, FilterPlaceables, mr::Public);
    MR_STATIC_METHOD(c, SetTimeScale, mr::Public);
    MR_STATIC_METHOD(c, ChangeTimeScale, mr::Public);
}
