// The receiver interfaces of UI events: one interface per event kind, each with one operation
// taking the record of its kind. A component receives a kind by implementing its interface; the
// marker EventReceiver derives from the engine's IEventReceiver, so one receiver can also serve
// the engine's hierarchy dispatch. The kinds are listed in dispatch order (0 to 16).
#pragma once

#include "Managed/OndrelEngine/CoreModule/EventSystems/HierarchyEvents.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

namespace OndrelEngine::UI
{
// Virtual inheritance, here and in each interface below, gives a component that implements several
// kinds a single EventReceiver base. Without it, converting such a component to EventReceiver
// would be ambiguous.
class EventReceiver : public virtual OndrelEngine::EventSystems::IEventReceiver
{
};

class PointerEnterReceiver : public virtual EventReceiver
{
public:
    virtual void OnPointerEntered(mr::Ref<PointerEventRecord> record) = 0;
};

// For touches this is also sent after the release, starting at the hovered object.
class PointerExitReceiver : public virtual EventReceiver
{
public:
    virtual void OnPointerExited(mr::Ref<PointerEventRecord> record) = 0;
};

// Sent upward from the object under the pointer; the object that takes it becomes the pressed
// object.
class PointerPressReceiver : public virtual EventReceiver
{
public:
    virtual void OnPointerPressed(mr::Ref<PointerEventRecord> record) = 0;
};

// Goes to the object that was pressed, not to the one now under the pointer. It can come before
// the pointer is lifted, when a drag of another object takes over.
class PointerReleaseReceiver : public virtual EventReceiver
{
public:
    virtual void OnPointerReleased(mr::Ref<PointerEventRecord> record) = 0;
};

// Also looked up without sending anything, to find the click target under the pointer.
class PointerClickReceiver : public virtual EventReceiver
{
public:
    virtual void OnPointerClicked(mr::Ref<PointerEventRecord> record) = 0;
};

// Sent during the press, before any movement. The record's useDragThreshold has just been set to
// true, so a receiver may turn it off here to start its drag at the first movement.
class PotentialDragReceiver : public virtual EventReceiver
{
public:
    virtual void OnPotentialDrag(mr::Ref<PointerEventRecord> record) = 0;
};

class DragStartReceiver : public virtual EventReceiver
{
public:
    virtual void OnDragStarted(mr::Ref<PointerEventRecord> record) = 0;
};

// This interface decides which object is dragged. The press step searches for it alone, so an
// object with only the start or end interface isn't chosen.
class DragReceiver : public virtual EventReceiver
{
public:
    virtual void OnDragged(mr::Ref<PointerEventRecord> record) = 0;
};

class DragEndReceiver : public virtual EventReceiver
{
public:
    virtual void OnDragEnded(mr::Ref<PointerEventRecord> record) = 0;
};

// Goes to what lies under the pointer at release, not to the dragged object, and comes before that
// object's drag end.
class DropReceiver : public virtual EventReceiver
{
public:
    virtual void OnDropped(mr::Ref<PointerEventRecord> record) = 0;
};

class ScrollReceiver : public virtual EventReceiver
{
public:
    virtual void OnScrolled(mr::Ref<PointerEventRecord> record) = 0;
};

class SelectedUpdateReceiver : public virtual EventReceiver
{
public:
    virtual void OnSelectedUpdate(mr::Ref<UiEventRecord> record) = 0;
};

// The press step also searches for this interface to decide whether the current selection may
// stay.
class SelectReceiver : public virtual EventReceiver
{
public:
    virtual void OnSelected(mr::Ref<UiEventRecord> record) = 0;
};

class DeselectReceiver : public virtual EventReceiver
{
public:
    virtual void OnDeselected(mr::Ref<UiEventRecord> record) = 0;
};

// The one kind that takes an AxisEventRecord.
class MoveReceiver : public virtual EventReceiver
{
public:
    virtual void OnMoved(mr::Ref<AxisEventRecord> record) = 0;
};

class SubmitReceiver : public virtual EventReceiver
{
public:
    virtual void OnSubmitted(mr::Ref<UiEventRecord> record) = 0;
};

// The last row of the kind list below. The list repeats the interface, operation and record names,
// so a rename here must be made there too.
class CancelReceiver : public virtual EventReceiver
{
public:
    virtual void OnCancelled(mr::Ref<UiEventRecord> record) = 0;
};

// Every receiver interface in kind order: X(kind, interface, operation, record, call).
#define ONDREL_UI_RECEIVER_KINDS(X) \
    X(0, PointerEnterReceiver, OnPointerEntered, PointerEventRecord, pointerEnterCall) \
    X(1, PointerExitReceiver, OnPointerExited, PointerEventRecord, pointerExitCall) \
    X(2, PointerPressReceiver, OnPointerPressed, PointerEventRecord, pointerPressCall) \
    X(3, PointerReleaseReceiver, OnPointerReleased, PointerEventRecord, pointerReleaseCall) \
    X(4, PointerClickReceiver, OnPointerClicked, PointerEventRecord, pointerClickCall) \
    X(5, PotentialDragReceiver, OnPotentialDrag, PointerEventRecord, potentialDragCall) \
    X(6, DragStartReceiver, OnDragStarted, PointerEventRecord, dragStartCall) \
    X(7, DragReceiver, OnDragged, PointerEventRecord, dragCall) \
    X(8, DragEndReceiver, OnDragEnded, PointerEventRecord, dragEndCall) \
    X(9, DropReceiver, OnDropped, PointerEventRecord, dropCall) \
    X(10, ScrollReceiver, OnScrolled, PointerEventRecord, scrollCall) \
    X(11, SelectedUpdateReceiver, OnSelectedUpdate, UiEventRecord, selectedUpdateCall) \
    X(12, SelectReceiver, OnSelected, UiEventRecord, selectCall) \
    X(13, DeselectReceiver, OnDeselected, UiEventRecord, deselectCall) \
    X(14, MoveReceiver, OnMoved, AxisEventRecord, moveCall) \
    X(15, SubmitReceiver, OnSubmitted, UiEventRecord, submitCall) \
    X(16, CancelReceiver, OnCancelled, UiEventRecord, cancelCall)
} // namespace OndrelEngine::UI
