/*
 * Turns one-finger swipes into rolls of the mover and counts those that end on another piece. Each
 * Update first follows the touch, and a finished swipe goes through Swipe to the mover's Move; the
 * moved event comes back through OnRolled, which sets m_Rolling. Update then watches for the roll
 * to end, compares the supporting piece with m_From and saves the counter. Start has to hook up
 * the handlers first, since without OnRolled no roll is noticed.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/SwipeRoller.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Save/SaveStore.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
namespace
{
void RollerLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(("SwipeRoller: " + text).c_str()));
}

std::string RollerFixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}
} // namespace

void SwipeRoller::Start()
{
    // Created ahead of the check below because Update keeps running after Start gives up, as long
    // as the mover is live.
    m_Moves = mr::New<Brelloq::SavedInt>(u"demo.moves"_ms, Brelloq::MergeMode::KeepHighest, 0);
    if (!Brelloq::IsLive(mover) || !Brelloq::IsLive(handler))
    {
        OndrelEngine::Debug::LogError(u"SwipeRoller: the scene names no roller or no pointer handler"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The handlers capture this reference by value, not a bare pointer to the object.
    mr::Ref<SwipeRoller> self(this);
    mover->add_moved(mr::New<Brelloq::HingeRollMover::RollHandler>(mr::FromLambda([self](mr::Ref<Brelloq::RollEvent> roll) { self->OnRolled(roll); })));
    handler->add_Picked(mr::New<System::Action<mr::Ref<Brelloq::PointerHandler::PieceList>>>(
        mr::FromLambda([self](mr::Ref<Brelloq::PointerHandler::PieceList> pieces) { self->OnPicked(pieces); })));
    RollerLog("demo.moves was " + std::to_string(m_Moves->get_Value()));
    // AttachToPieceHere does the attaching as part of this test. A scene without a live walker
    // skips it and logs no error.
    if (Brelloq::IsLive(walker) && !walker->AttachToPieceHere())
        OndrelEngine::Debug::LogError(u"SwipeRoller: the walker stands on no piece"_ms, mr::Ref<OndrelEngine::Object>(this));
}

// The first entry of the mover's support list stands for the square under the roller; a null or
// empty list gives null. The mover has to be set.
mr::Ref<Brelloq::ConnectablePiece> SwipeRoller::Support()
{
    mr::Ref<Brelloq::ConnectablePiece::PieceList> support = mover->supportGroups;
    return support && support->get_Count() > 0 ? support->get_Item(0) : nullptr;
}

void SwipeRoller::Update()
{
    ++m_Updates;
    if (!Brelloq::IsLive(mover))
        return;
    FollowTouches();
    // Logged on a change only: m_WalkerOn holds the last piece reported, and stepping off every
    // piece is reported as nothing.
    if (Brelloq::IsLive(walker) && walker->GetStandingPiece() != m_WalkerOn)
    {
        m_WalkerOn = walker->GetStandingPiece();
        RollerLog("walker on " + (m_WalkerOn ? m_WalkerOn->get_gameObject()->get_name().ToUtf8() : std::string("nothing")));
    }
    // A roll is committed when it ends on another square than it left: then it counts.
    if (m_Rolling && !mover->IsRolling())
    {
        // Cleared whatever the outcome, so that one roll is judged once.
        m_Rolling = false;
        mr::Ref<Brelloq::ConnectablePiece> now = Support();
        // A roll that falls back to its starting square, or ends with no support, stays in m_Rolls
        // but adds nothing to demo.moves.
        if (now && now != m_From)
        {
            m_Moves->set_Value(m_Moves->get_Value() + 1);
            // Comes after set_Value so that the new count is part of what is stored.
            Brelloq::SaveStore::SaveAll();
            RollerLog("rolled onto " + now->get_gameObject()->get_name().ToUtf8() + "; saved demo.moves=" + std::to_string(m_Moves->get_Value()));
        }
    }
    // Equality makes this a single report: with 500 it comes on the 500th update. If the mover is
    // not live on that update, the early return above skips it for good.
    if (m_Updates == reportAfter)
    {
        RollerLog("rolls: " + std::to_string(m_Rolls) + ", refused: " + std::to_string(m_Refusals));
        mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
        const OndrelEngine::Vector3 at = camera->get_transform()->get_position();
        if (Brelloq::IsLive(guide) && Brelloq::IsLive(guide->hintTransform))
        {
            const OndrelEngine::Vector3 hint = guide->hintTransform->get_position();
            RollerLog("guide step " + std::to_string(guide->step) + ", hint at (" + RollerFixed(hint.x) + ", " + RollerFixed(hint.y) + ", " +
                RollerFixed(hint.z) + ")");
        }
        RollerLog("camera: size " + RollerFixed(camera->get_orthographicSize()) + " at (" + RollerFixed(at.x) + ", " + RollerFixed(at.y) + ", " + RollerFixed(at.z) + ")");
    }
}

void SwipeRoller::FollowTouches()
{
    using OndrelEngine::Input;
    const int32_t count = Input::get_touchCount();
    // With no touch, m_Tracking keeps its value; with two or more it turns false. When one of two
    // fingers lifts, the remaining one is not tracked, so its end gives no swipe until a new touch
    // begins.
    if (count != 1)
    {
        // Two fingers pinch the camera: whatever the first one began is no swipe.
        m_Tracking = m_Tracking && count == 0;
        return;
    }
    const OndrelEngine::Touch touch = Input::GetTouch(0);
    const OndrelEngine::Vector2 at = touch.get_screenPosition();
    switch (touch.get_touchPhase())
    {
        case OndrelEngine::TouchPhase::Began:
            m_Tracking = true;
            m_Start = at;
            break;
        // The swipe is measured from the first to the last position only; the path between them
        // does not matter.
        case OndrelEngine::TouchPhase::Ended:
            if (m_Tracking)
                Swipe(OndrelEngine::Vector2(at.x - m_Start.x, at.y - m_Start.y));
            m_Tracking = false;
            break;
        case OndrelEngine::TouchPhase::Canceled:
            m_Tracking = false;
            break;
        default:
            break;
    }
}

void SwipeRoller::Swipe(OndrelEngine::Vector2 delta)
{
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // With minSwipe at 40, a delta of 30, 40 has length 50 and passes, while 20, 20 has about 28
    // and is a tap. Written as a negation so that a NaN length returns too. A minSwipe above zero
    // also keeps the divisions below away from zero.
    if (!(length >= minSwipe))
        return; // a tap
    // Screen right and up are the camera's right and up in the world.
    mr::Ref<OndrelEngine::Transform> view = OndrelEngine::Camera::get_main()->get_transform();
    // Dividing by the length leaves only the direction: 30, 40 becomes 0.6 of right plus 0.8 of
    // up, so a longer swipe asks for the same roll.
    const OndrelEngine::Vector3 direction = OndrelEngine::Vector3::Normalize(view->get_right() * (delta.x / length) + view->get_up() * (delta.y / length));
    RollerLog("swipe " + RollerFixed(delta.x) + " " + RollerFixed(delta.y) + " rolls towards " + RollerFixed(direction.x) + " " + RollerFixed(direction.y) + " " + RollerFixed(direction.z));
    // Read before Move, while the roller still rests on its square. A swipe during a roll must not
    // replace the square that roll started from.
    if (!mover->IsRolling())
        m_From = Support();
    const int32_t rolls = m_Rolls;
    mover->Move(direction);
    // An unchanged m_Rolls means that OnRolled did not run inside Move. Together with a mover that
    // is rolling and cancelled, this counts as a refusal; m_Rolling is not set by it, so the swipe
    // adds no move.
    if (m_Rolls == rolls && mover->IsRolling() && mover->cancelled)
    {
        ++m_Refusals;
        RollerLog("the roll is refused");
    }
}

void SwipeRoller::OnRolled(mr::Ref<Brelloq::RollEvent> roll)
{
    // Runs inside Move when the roll is accepted, which is what the comparison in Swipe relies on.
    ++m_Rolls;
    m_Rolling = true;
    RollerLog("rolls along " + RollerFixed(roll->direction.x) + " " + RollerFixed(roll->direction.y) + " " + RollerFixed(roll->direction.z));
}

void SwipeRoller::OnPicked(mr::Ref<Brelloq::PointerHandler::PieceList> pieces)
{
    std::string names;
    // A null list and an empty one both leave `names` empty and are logged as nothing.
    for (int32_t i = 0; pieces && i < pieces->get_Count(); ++i)
        names += (i ? " " : "") + pieces->get_Item(i)->get_gameObject()->get_name().ToUtf8();
    RollerLog("picked: " + (names.empty() ? std::string("nothing") : names));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::SwipeRoller, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "SwipeRoller");
    MR_FIELD(c, mover, mr::Public);
    MR_FIELD(c, handler, mr::Public);
    MR_FIELD(c, guide, mr::Public);
    MR_FIELD(c, walker, mr::Public);
    MR_FIELD(c, minSwipe, mr::Public);
    MR_FIELD(c, reportAfter, mr::Public);
    // From here on the fields are run-time state and stay out of serialization, unlike the public
    // settings above.
    MR_FIELD(c, m_Moves, mr::Private).NonSerialized();
    MR_FIELD(c, m_Updates, mr::Private).NonSerialized();
    MR_FIELD(c, m_Rolls, mr::Private).NonSerialized();
    MR_FIELD(c, m_Refusals, mr::Private).NonSerialized();
    MR_FIELD(c, m_Tracking, mr::Private).NonSerialized();
    MR_FIELD(c, m_Start, mr::Private).NonSerialized();
    MR_FIELD(c, m_Rolling, mr::Private).NonSerialized();
    MR_FIELD(c, m_From, mr::Private).NonSerialized();
    MR_FIELD(c, m_WalkerOn, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnRolled, mr::Public);
    MR_METHOD(c, OnPicked, mr::Public);
}
