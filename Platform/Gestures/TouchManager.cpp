/*
 * Owns the table of live pointers and reports each change in it to the enabled gestures. Begin,
 * move, end and cancel change the table first and call the gestures afterwards, so a handler sees
 * the new state. An id that is not in the table is ignored, so a late or repeated end does
 * nothing. Input sources find the manager through the static instance, which is set while it is
 * enabled.
 */
#include "Platform/Gestures/TouchManager.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Gestures
{
namespace
{
using GestureCall = void (Gesture::*)(mr::Ref<Pointer>);

// Every enabled gesture, from a copy of the list: a handler may enable or disable gestures.
void Report(GestureCall call, mr::Ref<Pointer> pointer)
{
    mr::Ref<Gesture::GestureList> enabled = Gesture::Enabled();
    const int32_t count = enabled->get_Count();
    if (count == 0)
        return;
    // A gesture disabled by an earlier handler in this pass still gets the call, and one enabled
    // by it waits for the next change.
    mr::Array<mr::Ref<Gesture>> gestures = enabled->ToArray();
    for (int32_t i = 0; i < gestures.get_Length(); ++i)
    {
        mr::Ref<Gesture> gesture = gestures[i];
        (gesture.get()->*call)(pointer);
    }
}
} // namespace

mr::Ref<TouchManager> TouchManager::get_Instance()
{
    mr::Ref<TouchManager> instance = S().instance;
    // The engine's own test can reject an object whose reference is not null. Callers then get
    // plain null and need no second test.
    if (instance && !OndrelEngine::Object::op_Implicit(mr::Ref<OndrelEngine::Object>(instance)))
        return nullptr;
    return instance;
}

void TouchManager::OnEnable()
{
    S().instance = mr::Ref<TouchManager>(this);
}

void TouchManager::OnDisable()
{
    // CancelPointer removes the entry before it reports, so the table shrinks each turn; the count
    // is read afresh because handlers may change it too. The instance is still set while they run.
    while (pointers->get_Count() > 0)
        CancelPointer(pointers->get_Item(pointers->get_Count() - 1)->id, false);
    // A manager enabled later has replaced this one as the instance, and disabling the older one
    // must not clear it.
    if (S().instance.get() == this)
        S().instance = nullptr;
}

mr::Ref<Pointer> TouchManager::GetPointer(int32_t index)
{
    if (index < 0 || index >= pointers->get_Count())
        return nullptr;
    return pointers->get_Item(index);
}

int32_t TouchManager::IndexOf(int32_t id)
{
    if (id < 0)
        return -1;
    for (int32_t i = 0; i < pointers->get_Count(); ++i)
        if (pointers->get_Item(i)->id == id)
            return i;
    return -1;
}

bool TouchManager::CheckPosition(OndrelEngine::Vector2 position)
{
    if (std::isfinite(position.x) && std::isfinite(position.y))
        return true;
    // One error per manager: a source may send a bad position every frame, which would flood the
    // log.
    if (!reportedBadPosition)
    {
        reportedBadPosition = true;
        OndrelEngine::Debug::LogError(
            mr::Ref<mr::Object>(u"TouchManager: a touch position is not a finite number; the touch is ignored"_ms));
    }
    return false;
}

mr::Ref<Pointer> TouchManager::BeginPointer(OndrelEngine::Vector2 position, mr::Ref<Tags> tags)
{
    // The refused pointer gets (0, 0), so the bad numbers do not travel on to the caller.
    if (!CheckPosition(position))
        return mr::New<Pointer>(-1, OndrelEngine::Vector2(0, 0), tags);
    if (pointers->get_Count() >= kMaxPointers)
    {
        if (!reportedFull)
        {
            reportedFull = true;
            OndrelEngine::Debug::LogError(
                mr::Ref<mr::Object>(u"TouchManager: the pointer table is full (32 pointers); further touches are ignored"_ms));
        }
        return mr::New<Pointer>(-1, position, tags);
    }
    mr::Ref<Pointer> pointer = mr::New<Pointer>(nextId, position, tags);
    // Ids wrap inside the non-negative range; -1 stays the refused touch's.
    nextId = nextId == INT32_MAX ? 0 : nextId + 1;
    // Added before the report, so a handler can already move or end the pointer by its id. The
    // pointer returned below may therefore have left the table.
    pointers->Add(pointer);
    Report(&Gesture::PointerBegan, pointer);
    return pointer;
}

void TouchManager::MovePointer(int32_t id, OndrelEngine::Vector2 position)
{
    const int32_t index = IndexOf(id);
    // The id is tested first, so a move for an unknown id cannot use up the single error report.
    if (index < 0 || !CheckPosition(position))
        return;
    mr::Ref<Pointer> pointer = pointers->get_Item(index);
    // Saved before it is overwritten. After moves from (10, 10) to (14, 10) and then (20, 10), the
    // previous position is (14, 10): that of the last move, not of the last frame.
    pointer->previousPosition = pointer->position;
    pointer->position = position;
    Report(&Gesture::PointerMoved, pointer);
}

void TouchManager::EndPointer(int32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0)
        return;
    mr::Ref<Pointer> pointer = pointers->get_Item(index);
    pointers->RemoveAt(index);
    // No position comes with an end, so gestures see the last one the pointer was moved to.
    Report(&Gesture::PointerEnded, pointer);
}

void TouchManager::CancelPointer(int32_t id, bool shouldReturn)
{
    const int32_t index = IndexOf(id);
    if (index < 0)
        return;
    mr::Ref<Pointer> pointer = pointers->get_Item(index);
    pointers->RemoveAt(index);
    Report(&Gesture::PointerCancelled, pointer);
    // The replacement is a new pointer with its own id, and gestures hear the cancel before its
    // begin.
    if (shouldReturn)
        BeginPointer(pointer->position, pointer->tags);
}
} // namespace Gestures

MR_DESCRIBE(Gestures::TouchManager, c)
{
    using T = Gestures::TouchManager;
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "TouchManager");
    MR_FIELD(c, pointers, mr::Private);
    MR_FIELD(c, nextId, mr::Private);
    MR_FIELD(c, reportedFull, mr::Private);
    MR_FIELD(c, reportedBadPosition, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, get_Instance, mr::Public);
    MR_METHOD(c, get_PointersCount, mr::Public);
    MR_METHOD(c, GetPointer, mr::Public);
    c.template Method<&T::CancelPointer>("CancelPointer", mr::Public);
    MR_METHOD(c, BeginPointer, mr::Public);
    MR_METHOD(c, MovePointer, mr::Public);
    MR_METHOD(c, EndPointer, mr::Public);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
}
