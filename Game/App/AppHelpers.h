// AppHelpers: the application's one-time start-up (RunStartup: time scale, frame rate, localisation,
// orientation, sleep time-out, platform services, the scene's UI event system, gyroscope, layers,
// world-interaction set-up, geometry helpers, cloud-sync start, analytics keys), run by whichever
// comes first of the splash screen and the scene's application flow manager, and the small
// operations the world-interaction code shares: the recognition of interaction targets (the
// component kind that drag handles move, InteractionTarget and its subclasses), where a walker stands on
// a connection point or a piece (its attach position), the pointer projected onto the plane of such
// an anchor, and the alignment angle between two linked pieces. Main thread.
#pragma once

#include <string_view>

#include "Game/App/IWalkerAnchor.h"
#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class ConnectablePiece;
class WaypointWalker;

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
    static mr::Ref<mr::Object> AsTarget(mr::Ref<mr::Object> object);
    // The target's transform and game object (the object must be a component).
    static mr::Ref<OndrelEngine::Transform> GetTargetTransform(mr::Ref<mr::Object> target);
    static mr::Ref<OndrelEngine::GameObject> GetTargetObject(mr::Ref<mr::Object> target);

    // The alignment GetAlignment answers for pieces that are not linked; callers test for it.
    static constexpr float kUnlinkedAlignment = 1.337f;
    // Where the walker stands on the anchor, in world space: mode 2 raised along the axis by the
    // walker's axisTwoStandoff, mode 1 pushed off the surface by axisOneStandoff (and, on a piece,
    // back half a unit along its axis), any other mode the base point.
    static OndrelEngine::Vector3 GetAttachPosition(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker);
    static OndrelEngine::Vector3 ToAnchorSpace(mr::Ref<IWalkerAnchor> anchor, OndrelEngine::Vector3 world);
    static OndrelEngine::Vector3 GetLocalAttachPosition(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker);
    // The main camera's ray through the screen point meets the anchor's plane (through its attach
    // position): the hit in anchor space. A ray almost along the plane, a screen point that is no
    // number, or no main camera give the local attach position instead.
    static OndrelEngine::Vector3 ProjectPointer(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker, OndrelEngine::Vector3 screenPoint);
    // The object when it is a piece, the owning piece of a connection point; null (and an error)
    // for anything else.
    static mr::Ref<ConnectablePiece> AsPiece(mr::Ref<mr::Object> object);
    // The signed alignment angle of the link between the pieces of a and b; kUnlinkedAlignment when
    // they are not linked.
    static float GetAlignment(mr::Ref<mr::Object> a, mr::Ref<mr::Object> b);
};
} // namespace Brelloq
