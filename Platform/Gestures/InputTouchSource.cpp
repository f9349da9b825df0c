/*
 * Turns the engine's touch list into begin, move, end and cancel calls on the base source. Update
 * handles each reported finger by phase, then looks for fingers that vanished. The finger table,
 * the position table and the live list gain and lose a finger together, in Begin and Forget, while
 * the seen list is rebuilt each frame.
 */
#include "Platform/Gestures/InputTouchSource.h"

#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Gestures
{
void InputTouchSource::Begin(int32_t finger, OndrelEngine::Vector2 position)
{
    mr::Ref<Pointer> pointer = BeginTouch(position);
    // A refused touch leaves no entry, so the finger's next Moved or Stationary report tries to
    // begin it again.
    if (pointer->id < 0)
        return;
    fingers->set_Item(finger, pointer->id);
    positions->set_Item(finger, position);
    live->Add(finger);
}

void InputTouchSource::Forget(int32_t finger, bool cancel)
{
    int32_t id = -1;
    if (!fingers->TryGetValue(finger, id))
        return;
    // The entries go before the call out, which runs gesture code at once. If that code disables
    // this source, OnDisable no longer finds this finger.
    fingers->Remove(finger);
    positions->Remove(finger);
    live->Remove(finger);
    if (cancel)
        CancelTouch(id);
    else
        EndTouch(id);
}

void InputTouchSource::Update()
{
    if (!manager)
        return;
    seen->Clear();
    const int32_t count = OndrelEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const OndrelEngine::Touch touch = OndrelEngine::Input::GetTouch(i);
        const int32_t finger = touch.m_FingerId;
        seen->Add(finger);
        switch (touch.m_Phase)
        {
        case OndrelEngine::TouchPhase::Began:
            // A finger that began again without an end: the old touch ends first.
            Forget(finger, false);
            Begin(finger, touch.m_Position);
            break;
        case OndrelEngine::TouchPhase::Moved:
        case OndrelEngine::TouchPhase::Stationary:
        {
            OndrelEngine::Vector2 last;
            int32_t id = -1;
            if (!fingers->TryGetValue(finger, id))
            {
                // Down since before this source was enabled.
                Begin(finger, touch.m_Position);
                break;
            }
            positions->TryGetValue(finger, last);
            // A Stationary report, or a Moved one at the same place, sends no move to the
            // gestures.
            if (last.x != touch.m_Position.x || last.y != touch.m_Position.y)
            {
                positions->set_Item(finger, touch.m_Position);
                MoveTouch(id, touch.m_Position);
            }
            break;
        }
        case OndrelEngine::TouchPhase::Ended:
            Forget(finger, false);
            break;
        case OndrelEngine::TouchPhase::Canceled:
            Forget(finger, true);
            break;
        }
    }
    // Fingers the engine no longer reports have lifted.
    if (fingers->get_Count() == seen->get_Count())
        return;
    // Runs backwards because Forget shrinks the list. With live 4, 7, 9 and finger 7 gone, 9
    // slides into index 1 after it was checked, and index 0 is next.
    for (int32_t i = live->get_Count() - 1; i >= 0; --i)
        if (!seen->Contains(live->get_Item(i)))
            Forget(live->get_Item(i), false);
}

void InputTouchSource::OnDisable()
{
    // Must come before the base call, which drops the manager: after that CancelTouch does nothing
    // and the pointers would stay in the manager's table.
    for (int32_t i = live->get_Count() - 1; i >= 0; --i)
        Forget(live->get_Item(i), true);
    Base::OnDisable();
}
} // namespace Gestures

MR_DESCRIBE(Gestures::InputTouchSource, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "InputTouchSource");
    MR_FIELD(c, fingers, mr::Private);
    MR_FIELD(c, positions, mr::Private);
    MR_FIELD(c, seen, mr::Private);
    MR_FIELD(c, live, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
