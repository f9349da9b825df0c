/*
 * Turns presses into picks: Update reads touch or mouse input once per frame and hands the screen
 * position to PickAt, which applies the time limit, asks the flow manager's linker for the pieces
 * there, stores the answer and then raises the event. PickAt can also be called directly and obeys
 * the same limit.
 */
#include "Game/Picking/PointerHandler.h"

#include <limits>

#include "Game/App/AppFlowManager.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void PointerHandler::ctor()
{
    minInterval = 0.1f;
    // With minus infinity the first difference in PickAt is plus infinity, so the first press
    // passes for any finite interval.
    lastPick = -std::numeric_limits<float>::infinity();
    Base::ctor();
}

void PointerHandler::Update()
{
    using OndrelEngine::Input;
    if (Input::get_touchCount() > 0)
    {
        const OndrelEngine::Touch touch = Input::GetTouch(0);
        if (touch.get_touchPhase() == OndrelEngine::TouchPhase::Began)
            PickAt(touch.get_screenPosition().x, touch.get_screenPosition().y);
        // While a finger is down the mouse is not read, so a touch that is also reported as a
        // mouse button cannot pick a second time.
        return;
    }
    if (Input::GetMouseButtonDown(0))
    {
        const OndrelEngine::Vector3 position = Input::get_mousePosition();
        PickAt(position.x, position.y);
    }
}

bool PointerHandler::PickAt(float x, float y)
{
    const float now = OndrelEngine::Time::get_time();
    // With an interval of 0.1 and a last pick at 5.0, a press at 5.05 is refused and one at 5.2
    // goes through.
    if (now - lastPick < minInterval)
        return false;
    mr::Ref<AppFlowManager> manager = ConnectionPoint::FlowManager();
    if (!manager || !manager->proximityLinker)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PointerHandler: the scene has no flow manager to pick with"_ms), mr::Ref<OndrelEngine::Object>(this));
        return false;
    }
    // Set only once a linker is known to exist, so a failed attempt does not use up the interval.
    lastPick = now;
    if (!filter)
        filter = mr::New<PieceTest>(mr::Bind<&PointerHandler::groupFilter>(mr::Ref<PointerHandler>(this)));
    picked = manager->proximityLinker->Pick(filter, x, y);
    pickedEvent.Invoke(picked);
    return true;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PointerHandler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PointerHandler");
    MR_FIELD(c, minInterval, mr::Public);
    MR_FIELD(c, picked, mr::Private).NonSerialized();
    MR_FIELD(c, lastPick, mr::Private).NonSerialized();
    MR_FIELD(c, pickedEvent, mr::Private).NonSerialized();
    MR_FIELD(c, filter, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Picked, mr::Public);
    MR_METHOD(c, remove_Picked, mr::Public);
    MR_METHOD(c, groupFilter, mr::Public).Virtual();
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, PickAt, mr::Public);
}
