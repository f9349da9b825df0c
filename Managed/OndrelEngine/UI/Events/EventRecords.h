// The records UI events carry: the plain base record (selection, submit, cancel), the axis record
// of navigation moves, the long-lived pointer record (one per pointer, also the pointer's state
// between frames) and the value record of one raycast hit. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine
{
class Camera;
}

namespace OndrelEngine::UI
{
class UiEventSystem;
class UiInputModule;
class UiRaycaster;

enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

// The mouse pointers use ids -1, -2 and -3 for these buttons.
enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

class AbstractEventRecord : public mr::Object
{
    MR_CLASS(AbstractEventRecord, mr::Object)
public:
    bool isUsed; // a receiver consumed the event

    void ctor() { Base::ctor(); }
    virtual void ClearUsed() { isUsed = false; }
    virtual void MarkUsed() { isUsed = true; }
    virtual bool IsUsed() { return isUsed; }
};

class UiEventRecord : public AbstractEventRecord
{
    MR_CLASS(UiEventRecord, AbstractEventRecord)
public:
    mr::Ref<UiEventSystem> eventHub;

    void ctor(mr::Ref<UiEventSystem> hub)
    {
        Base::ctor();
        eventHub = hub;
    }
    mr::Ref<UiInputModule> get_inputModule();
    mr::Ref<GameObject> get_selectedObject();
    // Selects through the hub, so the deselect and select events carry this record.
    void set_selectedObject(mr::Ref<GameObject> value);
};

class AxisEventRecord : public UiEventRecord
{
    MR_CLASS(AxisEventRecord, UiEventRecord)
public:
    Vector2 axisVector;
    NavigationDirection direction;

    void ctor(mr::Ref<UiEventSystem> hub)
    {
        Base::ctor(hub);
        direction = NavigationDirection::None;
    }
};

// One raycast hit, copied by value. `index` is the result list's count when the hit was
// appended, so the hub's order is total.
struct RaycastResultRecord
{
    mr::Ref<GameObject> hitObject;
    mr::Ref<UiRaycaster> raycaster;
    float distance;
    float index;
    int32_t depth;
    int32_t sortingLayer; // a sorting layer id, not its value
    int32_t sortingOrder;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    bool IsValid() const;
    // A cleared record has the normal (0, 1, 0); a record never written is all zero.
    void Clear();
    // Empty when not valid.
    mr::String ToString() const;
};

using RaycastResultList = System::Collections::Generic::List<RaycastResultRecord>;
using GameObjectList = System::Collections::Generic::List<mr::Ref<GameObject>>;

class PointerEventRecord : public UiEventRecord
{
    MR_CLASS(PointerEventRecord, UiEventRecord)
public:
    mr::Ref<GameObject> enteredObject;
    mr::Ref<GameObject> m_PressedObject; // written through set_pressedObject only
    mr::Ref<GameObject> lastPressedObject;
    mr::Ref<GameObject> rawPressedObject;
    mr::Ref<GameObject> dragObject;
    RaycastResultRecord pointerCurrentRaycast;
    RaycastResultRecord pointerPressRaycast;
    mr::Ref<GameObjectList> hoveredObjects; // input modules modify it directly
    bool clickEligible;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector3 worldPosition; // accessors only: the raycast records carry the hit positions
    Vector3 worldNormal;
    float clickTime; // unscaled time of the last click
    int32_t clickCount;
    Vector2 scrollDelta;
    bool useDragThreshold;
    bool isDragging;
    PointerButton button;

    void ctor(mr::Ref<UiEventSystem> hub)
    {
        hoveredObjects = mr::New<GameObjectList>();
        Base::ctor(hub);
        pointerId = -1;
        useDragThreshold = true;
        button = PointerButton::Left;
    }

    mr::Ref<GameObject> get_pressedObject() { return m_PressedObject; }
    // Equal to the current value (a destroyed object equals null): nothing changes; otherwise the
    // current value moves to lastPressedObject.
    void set_pressedObject(mr::Ref<GameObject> value);

    bool IsMoving() { return delta.get_sqrMagnitude() > 0.0f; }
    bool IsScrolling() { return scrollDelta.get_sqrMagnitude() > 0.0f; }
    mr::Ref<Camera> get_enterCamera();
    mr::Ref<Camera> get_pressCamera();
    mr::String ToString() override;
};
} // namespace OndrelEngine::UI
