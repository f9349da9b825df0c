/*
 * Records a roller's moves, or plays a recording back as hints that show the next roll. Initialise
 * chooses the mode and subscribes to the roller's moved event; each roll then either extends the
 * recording or shifts step and restarts the guide task. That task waits, finds the place for the
 * hint from the roller's faces, positions it and shows it.
 */
#include "Game/Pieces/MoveHintGuide.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/VectorUtil.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Enumerable.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

void MoveHintGuide::ctor()
{
    startDelay = 2.0f;
    hintDistance = 4.0f;
    averageNodes = true;
    Base::ctor();
}

void MoveHintGuide::Initialise()
{
    mr::Ref<MoveRecordingRegistry> registry = MoveRecordingRegistry::SingletonInstance();
    if (recording)
    {
        mr::Ref<MoveRecording> made = mr::New<MoveRecording>();
        registry->recordings->Add(made);
        // Shares the list held by the new recording, so rolls added in OnMoved land in the
        // registry directly.
        moves = made->moves;
    }
    else
    {
        // The last recording; an empty registry raises the empty-sequence failure.
        moves = System::Linq::Last(registry->recordings)->moves;
        StartGuide();
    }
    // Subscribing comes last, when moves is already set, because OnMoved uses it without a null
    // check.
    mover = GetComponent<HingeRollMover>();
    if (IsLive(mover))
        mover->add_moved(mr::New<HingeRollMover::RollHandler>(mr::Bind<&MoveHintGuide::OnMoved>(mr::Ref<MoveHintGuide>(this))));
}

void MoveHintGuide::RegisterAppListener()
{
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&MoveHintGuide::StartGuide>(mr::Ref<MoveHintGuide>(this))));
}

void MoveHintGuide::StartGuide()
{
    guideTask = mr::New<Task>(GuideRoutine(this), false, true);
}

// In playback, a roll equal to the recorded one advances the guide and any other moves it back by
// one. From step 2, the right roll leads to 3 and a wrong one to 1. Outside the recorded range no
// roll is expected, so step goes down.
void MoveHintGuide::OnMoved(mr::Ref<RollEvent> roll)
{
    if (recording)
    {
        moves->Add(roll);
        return;
    }
    const bool expected = step >= 0 && step < moves->get_Count() && moves->get_Item(step)->SameRoll(roll);
    step += expected ? 1 : -1;
    StartGuide();
}

void MoveHintGuide::ShowHint(bool show)
{
    if (IsLive(hintView))
        hintView->set_State(show);
}

mr::Enumerator MoveHintGuide::GuideRoutine(mr::Ref<MoveHintGuide> guide)
{
    // Hides the old hint first, so it does not linger through the delay.
    guide->ShowHint(false);
    co_yield mr::New<OndrelEngine::WaitForSeconds>(guide->startDelay);
    while (!AppFlowManager::IsInteractionEnabled())
        co_yield nullptr;
    // The step is read only after the waits, so a change made meanwhile is respected. A step below
    // 0 or past the last move ends the routine with the hint hidden.
    if (guide->step < 0 || guide->step >= guide->moves->get_Count())
        co_return;
    mr::Ref<RollEvent> roll = guide->moves->get_Item(guide->step);
    // The guide's own position is used when averaging is off or there is no live roller.
    Vector3 target = guide->get_transform()->get_position();
    if (guide->averageNodes && IsLive(guide->mover))
    {
        // The faces turned the way the roll's face was; there may be none until the roll ends.
        for (;;)
        {
            // Built afresh on each pass, so positions from an earlier pose are not mixed into the
            // average.
            std::vector<Vector3> found;
            mr::Ref<ConnectablePiece::PieceList> faces = guide->mover->groups;
            for (int32_t i = 0; faces && i < faces->get_Count(); ++i)
            {
                mr::Ref<ConnectablePiece> face = faces->get_Item(i);
                if (IsLive(face) && VectorUtil::SameDirection(face->get_transform()->get_up(), roll->normal))
                    found.push_back(face->get_transform()->get_position());
            }
            // Yielding before the test gives up a frame on every pass, even a successful one, so
            // the search cannot block the game while no face matches.
            co_yield nullptr;
            if (!found.empty())
            {
                mr::Array<Vector3> points = mr::Array<Vector3>::New(static_cast<int64_t>(found.size()));
                for (size_t i = 0; i < found.size(); ++i)
                    points[static_cast<int64_t>(i)] = found[i];
                // Two matching faces at (0, 1, 0) and (1, 1, 0) put the target at (0.5, 1, 0).
                target = VectorUtil::Average(points);
                break;
            }
        }
    }
    if (IsLive(guide->hintTransform))
    {
        const Vector3 forward = OndrelEngine::Camera::get_main()->get_transform()->get_forward();
        // Moves the hint against the view direction, towards the camera. With target (0, 1, 0),
        // forward (0, 0, 1) and the default distance of 4 it stands at (0, 1, -4).
        guide->hintTransform->set_position(target - forward * guide->hintDistance);
        guide->hintTransform->set_rotation(OndrelEngine::Quaternion::LookRotation(roll->direction, roll->normal));
    }
    guide->ShowHint(true);
}
} // namespace Brelloq

// The serialised fields are the settings and step; moves, guideTask and mover are filled in at run
// time.
MR_DESCRIBE(Brelloq::MoveHintGuide, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MoveHintGuide");
    MR_FIELD(c, recording, mr::Public);
    MR_FIELD(c, hintTransform, mr::Public);
    MR_FIELD(c, hintView, mr::Public);
    MR_FIELD(c, startDelay, mr::Public);
    MR_FIELD(c, hintDistance, mr::Public);
    MR_FIELD(c, averageNodes, mr::Public);
    MR_FIELD(c, step, mr::Public);
    MR_FIELD(c, moves, mr::Private).NonSerialized();
    MR_FIELD(c, guideTask, mr::Private).NonSerialized();
    MR_FIELD(c, mover, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, RegisterAppListener, mr::Public);
    MR_METHOD(c, StartGuide, mr::Public);
    MR_METHOD(c, OnMoved, mr::Public);
}
