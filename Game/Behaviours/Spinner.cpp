/*
 * Turns an object a little each frame from a task that activation starts or stops. CanActivate
 * stops the old task before it reads the state, so switching off needs no branch of its own.
 */
#include "Game/Behaviours/Spinner.h"

#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
bool Spinner::CanActivate()
{
    TaskUtil::StopIfRunning(spinTask);
    if (get_State())
        spinTask = mr::New<Task>(SpinRoutine(this), false, true);
    return true;
}

mr::Enumerator Spinner::SpinRoutine(mr::Ref<Spinner> spinner)
{
    // The loop ends only when the spinner is gone; otherwise stopping the task ends it.
    while (IsLive(spinner))
    {
        mr::Ref<OndrelEngine::Transform> transform = spinner->get_transform();
        // At speed 2 and a frame of 0.02 s the turn is 2 * 0.02 * 50 = 2 degrees.
        transform->RotateAround(transform->get_position(), transform->TransformDirection(spinner->localAxis),
            spinner->speed * OndrelEngine::Time::get_deltaTime() * kDegreesPerSecond);
        co_yield nullptr;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Spinner, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Spinner");
    MR_FIELD(c, localAxis, mr::Public);
    MR_FIELD(c, spinTask, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
