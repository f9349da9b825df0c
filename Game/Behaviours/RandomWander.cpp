/*
 * CanActivate picks one of two task routines by the state and stops both old ones first, so that a
 * single routine moves the object at a time. Both routines step MoveTo by hand and pass one frame
 * on per step. They share restPosition: the outward routine records it, and the return routine
 * aims at the place recorded last.
 */
#include "Game/Behaviours/RandomWander.h"

#include "Game/Ease/EaseUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

void RandomWander::ctor()
{
    settings = mr::New<WanderSettings>();
    curveKind = 2;
    Base::ctor();
}

bool RandomWander::CanActivate()
{
    if (get_State())
    {
        TaskUtil::StopIfRunning(returnTask);
        TaskUtil::StopIfRunning(wanderTask);
        wanderTask = mr::New<Task>(OutwardRoutine(this), false, true);
    }
    else
    {
        TaskUtil::StopIfRunning(wanderTask);
        TaskUtil::StopIfRunning(returnTask);
        returnTask = mr::New<Task>(ReturnRoutine(this), false, true);
    }
    return true;
}

mr::Enumerator RandomWander::MoveTo(int32_t mode, Vector3 target)
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    const Vector3 start = transform->get_localPosition();
    const float distance = Vector3::Distance(start, target);
    // Tested before the first yield, so a tiny move ends within the caller's first MoveNext and
    // the division by distance below is not reached.
    if (distance < kShortestMove)
    {
        transform->set_localPosition(target);
        co_return;
    }
    float rate = settings ? settings->duration : 0.0f;
    // With duration 15 a move of 0.05 gets the rate 300 and one of 0.1 the rate 150, so moves of
    // different length keep the same average speed.
    if (mode == 1 && scaleDurationByDistance)
        rate /= distance;
    mr::Ref<EaseUtil::ProgressSequence> progress = EaseUtil::Progress(EaseType::Smooth, rate, 0.0f);
    const EaseType curve = static_cast<EaseType>(curveKind);
    while (progress->MoveNext())
    {
        transform->set_localPosition(EaseUtil::EaseVector3(curve, start, target, progress->get_CurrentTyped()));
        co_yield nullptr;
    }
    // The eased end is the target up to rounding; a move ends exactly on it.
    transform->set_localPosition(target);
}

mr::Enumerator RandomWander::OutwardRoutine(mr::Ref<RandomWander> wander)
{
    wander->restPosition = wander->get_transform()->get_localPosition();
    while (IsLive(wander))
    {
        const OndrelEngine::Vector2 random = GameUtil::RandomVector2();
        // With the default radius 0.7 the scale is 0.07, so a random component of 0.5 shifts the
        // target by 0.035.
        const float scale = (wander->settings ? wander->settings->radius : 0.0f) / 10.0f;
        const Vector3 offset(random.x * scale, random.y * scale, 0.0f);
        mr::Ref<System::Collections::IEnumerator> move = wander->MoveTo(1, wander->restPosition + offset);
        while (move->MoveNext())
            co_yield nullptr;
        // Needed besides the inner yield: with radius 0 a move ends without yielding, and the loop
        // would then spin forever within one frame.
        co_yield nullptr;
    }
}

mr::Enumerator RandomWander::ReturnRoutine(mr::Ref<RandomWander> wander)
{
    mr::Ref<System::Collections::IEnumerator> move = wander->MoveTo(0, wander->restPosition);
    while (move->MoveNext())
        co_yield nullptr;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WanderSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WanderSettings").Serializable();
    MR_FIELD(c, radius, mr::Public);
    MR_FIELD(c, duration, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::RandomWander, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RandomWander");
    MR_FIELD(c, settings, mr::Public);
    MR_FIELD(c, scaleDurationByDistance, mr::Public);
    MR_FIELD(c, curveKind, mr::Public);
    // The tasks and the rest position are running state, so they stay out of the stored scene
    // data.
    MR_FIELD(c, wanderTask, mr::Private).NonSerialized();
    MR_FIELD(c, returnTask, mr::Private).NonSerialized();
    MR_FIELD(c, restPosition, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, SetSettings, mr::Public);
}
