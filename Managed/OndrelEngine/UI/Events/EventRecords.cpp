/*
 * Implements the record members that need the hub, raycaster or camera types complete, since the
 * header only forward-declares them, and registers the records and their enums with the managed
 * runtime. Requests for the input module and the selection go from a record to its hub, so the
 * record holds no copy of either. A pointer record keeps two hits, the current one and the one of
 * the press, and finds a camera for each through that hit's raycaster. The text of a hit depends
 * on IsValid, which has to pass before its raycaster is used.
 */
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"

namespace OndrelEngine::UI
{
namespace
{
std::string NameOf(mr::Ref<OndrelEngine::Object> object)
{
    // A destroyed object counts as null here too, so get_name is called on live objects only and a
    // record that outlives its objects still prints.
    return IsNull(object) ? std::string("null") : object->get_name().ToUtf8();
}

std::string Text(float value)
{
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros: 0.5 gives 0.5, 3 gives 3 and
    // 1234567 gives 1.23457e+06, all well within the buffer.
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

std::string Text(Vector2 v)
{
    return "(" + Text(v.x) + ", " + Text(v.y) + ")";
}

std::string Text(Vector3 v)
{
    return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
}
} // namespace

mr::Ref<UiInputModule> UiEventRecord::get_inputModule()
{
    // Asked of the hub on each call, so a long-lived record reports the module active now, not the
    // one active when it was made.
    return eventHub->get_activeInputModule();
}

mr::Ref<GameObject> UiEventRecord::get_selectedObject()
{
    return eventHub->get_selectedObject();
}

void UiEventRecord::set_selectedObject(mr::Ref<GameObject> value)
{
    eventHub->SelectObject(value, mr::Ref<UiEventRecord>(this));
}

bool RaycastResultRecord::IsValid() const
{
    // Both are needed: a physics raycaster appends a hit without a live collider with a null
    // hitObject, and a stored hit becomes invalid later when its object or raycaster is destroyed.
    return !IsNull(raycaster) && !IsNull(hitObject);
}

void RaycastResultRecord::Clear()
{
    *this = RaycastResultRecord{};
    // Has to follow the assignment above, which zeroes the whole record and would wipe the normal.
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
}

mr::String RaycastResultRecord::ToString() const
{
    if (!IsValid())
        return mr::String::FromUtf8("");
    std::string text = "Name: " + NameOf(hitObject) + "\n";
    text += "module: " + NameOf(raycaster) + "\n";
    text += "distance: " + Text(distance) + "\n";
    // The index is a float, so it goes through Text and prints as 2; std::to_string would print
    // 2.000000.
    text += "index: " + Text(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + Text(worldNormal) + "\n";
    text += "worldPosition: " + Text(worldPosition) + "\n";
    text += "screenPosition: " + Text(screenPosition) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(raycaster->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(raycaster->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return mr::String::FromUtf8(text.c_str());
}

void PointerEventRecord::set_pressedObject(mr::Ref<GameObject> value)
{
    // Without this return a repeated write would lose the history. With A pressed, writing null
    // moves A to lastPressedObject; writing null again stops here, where a plain shift would
    // replace A with null. Writing null over a destroyed object stops here as well, so
    // lastPressedObject keeps its earlier value.
    if (SameObject(m_PressedObject, value))
        return;
    lastPressedObject = m_PressedObject;
    m_PressedObject = value;
}

mr::Ref<Camera> PointerEventRecord::get_enterCamera()
{
    // Null when the current hit has no live raycaster. A live one can return null as well, as a
    // physics raycaster does with neither its own nor a main camera.
    return IsNull(pointerCurrentRaycast.raycaster) ? nullptr : pointerCurrentRaycast.raycaster->get_raycastCamera();
}

mr::Ref<Camera> PointerEventRecord::get_pressCamera()
{
    return IsNull(pointerPressRaycast.raycaster) ? nullptr : pointerPressRaycast.raycaster->get_raycastCamera();
}

mr::String PointerEventRecord::ToString()
{
    std::string text = "<b>Position</b>: " + Text(position) + "\n";
    text += "<b>delta</b>: " + Text(delta) + "\n";
    text += std::string("<b>eligibleForClick</b>: ") + (clickEligible ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + NameOf(enteredObject) + "\n";
    text += "<b>pointerPress</b>: " + NameOf(m_PressedObject) + "\n";
    text += "<b>lastPointerPress</b>: " + NameOf(lastPressedObject) + "\n";
    text += "<b>pointerDrag</b>: " + NameOf(dragObject) + "\n";
    text += std::string("<b>Use Drag Threshold</b>: ") + (useDragThreshold ? "True" : "False") + "\n";
    // An invalid hit gives an empty string, so its heading is then followed by a blank line.
    text += "<b>Current Raycast:</b>\n" + pointerCurrentRaycast.ToString().ToUtf8() + "\n";
    text += "<b>Press Raycast:</b>\n" + pointerPressRaycast.ToString().ToUtf8();
    return mr::String::FromUtf8(text.c_str());
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::NavigationDirection, c)
{
    using D = OndrelEngine::UI::NavigationDirection;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "NavigationDirection");
    c.Value("Left", D::Left).Value("Up", D::Up).Value("Right", D::Right).Value("Down", D::Down).Value("None", D::None);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::PointerButton, c)
{
    using B = OndrelEngine::UI::PointerButton;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PointerButton");
    c.Value("Left", B::Left).Value("Right", B::Right).Value("Middle", B::Middle);
}

MR_DESCRIBE(OndrelEngine::UI::AbstractEventRecord, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "AbstractEventRecord");
    // The C++ class declares no pure virtual method; the abstract mark is set here, in the managed
    // type attributes.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, isUsed, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ClearUsed, mr::Public).Virtual();
    MR_METHOD(c, MarkUsed, mr::Public).Virtual();
    MR_METHOD(c, IsUsed, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::UiEventRecord, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiEventRecord");
    MR_FIELD(c, eventHub, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, inputModule);
    MR_PROPERTY(c, selectedObject);
}

MR_DESCRIBE(OndrelEngine::UI::AxisEventRecord, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "AxisEventRecord");
    MR_FIELD(c, axisVector, mr::Public);
    MR_FIELD(c, direction, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_VALUE(OndrelEngine::UI::RaycastResultRecord, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RaycastResultRecord");
    MR_FIELD(c, hitObject, mr::Public);
    MR_FIELD(c, raycaster, mr::Public);
    MR_FIELD(c, distance, mr::Public);
    MR_FIELD(c, index, mr::Public);
    MR_FIELD(c, depth, mr::Public);
    MR_FIELD(c, sortingLayer, mr::Public);
    MR_FIELD(c, sortingOrder, mr::Public);
    MR_FIELD(c, worldPosition, mr::Public);
    MR_FIELD(c, worldNormal, mr::Public);
    MR_FIELD(c, screenPosition, mr::Public);
    MR_METHOD(c, IsValid, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::PointerEventRecord, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PointerEventRecord");
    MR_FIELD(c, enteredObject, mr::Public);
    // Private for managed code, so writes from there go through the pressedObject property, whose
    // setter keeps lastPressedObject in step.
    MR_FIELD(c, m_PressedObject, mr::Private);
    MR_FIELD(c, lastPressedObject, mr::Public);
    MR_FIELD(c, rawPressedObject, mr::Public);
    MR_FIELD(c, dragObject, mr::Public);
    MR_FIELD(c, pointerCurrentRaycast, mr::Public);
    MR_FIELD(c, pointerPressRaycast, mr::Public);
    MR_FIELD(c, hoveredObjects, mr::Public);
    MR_FIELD(c, clickEligible, mr::Public);
    MR_FIELD(c, pointerId, mr::Public);
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, delta, mr::Public);
    MR_FIELD(c, pressPosition, mr::Public);
    MR_FIELD(c, worldPosition, mr::Public);
    MR_FIELD(c, worldNormal, mr::Public);
    MR_FIELD(c, clickTime, mr::Public);
    MR_FIELD(c, clickCount, mr::Public);
    MR_FIELD(c, scrollDelta, mr::Public);
    MR_FIELD(c, useDragThreshold, mr::Public);
    MR_FIELD(c, isDragging, mr::Public);
    MR_FIELD(c, button, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, pressedObject);
    MR_METHOD(c, IsMoving, mr::Public);
    MR_METHOD(c, IsScrolling, mr::Public);
    MR_PROPERTY_GET(c, enterCamera);
    MR_PROPERTY_GET(c, pressCamera);
}
