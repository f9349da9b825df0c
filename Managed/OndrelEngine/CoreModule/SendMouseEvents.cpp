// OndrelEngine.SendMouseEvents' probing and messages, and the descriptions.
#include "Managed/OndrelEngine/CoreModule/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Display.h"
#include "Managed/OndrelEngine/CoreModule/GUILayer.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace OndrelEngine
{
namespace
{
// Empties both halves, so that the slot no longer counts as a hit and does not keep hold of an
// object or camera from an earlier frame.
void ClearHit(HitInfo& hit)
{
    hit.target = nullptr;
    hit.camera = nullptr;
}
} // namespace

void HitInfo::SendMessage(mr::String name)
{
    // A handler may destroy its own object (or the next one's): later messages of the frame skip it.
    if (Object::op_Implicit(target))
        target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::op_Implicit(HitInfo exists)
{
    return Object::op_Implicit(exists.target) && Object::op_Implicit(exists.camera);
}

// The camera counts too: the same object found by a different camera is a different hit, and
// SendEvents then sends it exit followed by enter. Two empty hits compare equal.
bool HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    return Object::op_Equality(lhs.target, rhs.target) && Object::op_Equality(lhs.camera, rhs.camera);
}

// Allocates one slot per probe in each of the three hit arrays and builds the message names.
// m_Cameras is left unset, because DoSendMouseEvents creates it once the camera count is known.
void SendMouseEvents::cctor()
{
    Statics& statics = StaticsStorage();
    statics.s_MouseUsed = false;
    statics.m_LastHit = mr::Array<HitInfo>::New(kProbeCount);
    statics.m_MouseDownHit = mr::Array<HitInfo>::New(kProbeCount);
    statics.m_CurrentHit = mr::Array<HitInfo>::New(kProbeCount);
    statics.m_MouseDownName = mr::String::FromUtf8(kMouseDownMessage);
    statics.m_MouseUpAsButtonName = mr::String::FromUtf8(kMouseUpAsButtonMessage);
    statics.m_MouseUpName = mr::String::FromUtf8(kMouseUpMessage);
    statics.m_MouseDragName = mr::String::FromUtf8(kMouseDragMessage);
    statics.m_MouseOverName = mr::String::FromUtf8(kMouseOverMessage);
    statics.m_MouseExitName = mr::String::FromUtf8(kMouseExitMessage);
    statics.m_MouseEnterName = mr::String::FromUtf8(kMouseEnterMessage);
}

void SendMouseEvents::SetMouseMoved()
{
    // Stays set until the end of the next DoSendMouseEvents, so it suppresses the probing of one
    // frame only.
    S().s_MouseUsed = true;
}

void SendMouseEvents::ResetForTests()
{
    Statics& statics = S();
    statics.s_MouseUsed = false;
    // The hit arrays are emptied in place and kept, as are the message names, since only cctor
    // creates them. The camera array is dropped, and the next frame makes a new one.
    for (int32_t i = 0; i < kProbeCount; ++i)
    {
        ClearHit(statics.m_LastHit[i]);
        ClearHit(statics.m_MouseDownHit[i]);
        ClearHit(statics.m_CurrentHit[i]);
    }
    statics.m_Cameras = mr::Array<mr::Ref<Camera>>();
}

void SendMouseEvents::HitTestLegacyGUI(mr::Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit)
{
    // A typed call: the probe runs for every camera every frame, and a late-bound one left an
    // argument array, a boxed position and a name behind each time.
    mr::Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
    // Without a GUI layer the slot is left as it was, so an element found through an earlier
    // camera still stands. With a layer, a miss clears it, so the last camera that has a layer
    // decides.
    if (!layer)
        return;
    mr::Ref<GUIElement> hitElement = layer->HitTest(mousePosition);
    if (hitElement)
    {
        hit.target = hitElement->get_gameObject();
        hit.camera = camera;
    }
    else
    {
        ClearHit(hit);
    }
}

// Runs in two stages: the cameras are probed first, each able to replace or clear what earlier
// ones found, and only then are messages sent. An object that a later camera overrides therefore
// gets no message for this frame's hit.
void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    Statics& statics = S();
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t camerasCount = Camera::get_allCamerasCount();
    // The length must equal the count exactly, because the loop below walks the whole array. Going
    // from three cameras to two with the old array would leave a stale third entry to be probed.
    if (!statics.m_Cameras || statics.m_Cameras.get_Length() != camerasCount)
        statics.m_Cameras = mr::Array<mr::Ref<Camera>>::New(camerasCount);
    Camera::GetAllCameras(statics.m_Cameras);

    mr::Array<HitInfo> currentHit = statics.m_CurrentHit;
    for (int32_t i = 0; i < kProbeCount; ++i)
        ClearHit(currentHit[i]);

    // When probing is skipped the hits stay empty, but SendEvents still runs below, which is how
    // the previously hovered objects get their exit message.
    if (!statics.s_MouseUsed)
    {
        mr::Array<mr::Ref<Camera>> cameras = statics.m_Cameras;
        for (int32_t c = 0; c < cameras.get_Length(); ++c)
        {
            mr::Ref<Camera> camera = cameras[c];
            if (!camera || (skipRTCameras != 0 && camera->get_targetTexture()))
                continue;

            const Vector3 displayPosition = Display::RelativeMouseAt(mousePosition);
            Vector3 position = mousePosition;
            // An all-zero result is taken as no per-display position. The raw mouse position is
            // then used, and the display and range checks are skipped.
            if (displayPosition.x != 0.0f || displayPosition.y != 0.0f || displayPosition.z != 0.0f)
            {
                // z carries the display index, and a camera drawing to another display cannot be
                // under the pointer.
                const int32_t displayIndex = static_cast<int32_t>(displayPosition.z);
                if (displayIndex != camera->get_targetDisplay())
                    continue;
                float width = static_cast<float>(Screen::get_width());
                float height = static_cast<float>(Screen::get_height());
                mr::Array<mr::Ref<Display>> displays = Display::get_displays();
                // Displays after the first use their own system size. Index 0, or an index beyond
                // the list, keeps the Screen size read above.
                if (displayIndex > 0 && displayIndex < displays.get_Length())
                {
                    width = static_cast<float>(displays[displayIndex].Get()->get_systemWidth());
                    height = static_cast<float>(displays[displayIndex].Get()->get_systemHeight());
                }
                const float u = displayPosition.x / width;
                const float v = displayPosition.y / height;
                // Written so that NaN (a zero-size display at the origin) fails too.
                if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
                    continue;
                position = displayPosition;
            }

            const Rect pixelRect = camera->get_pixelRect();
            // The lower edges are inside and the upper ones outside. With XMin 0 and width 100, x
            // = 99.5 passes and x = 100 does not, so two viewports side by side never both claim
            // the shared edge.
            if (!(position.x >= pixelRect.m_XMin && position.x < pixelRect.m_XMin + pixelRect.m_Width && position.y >= pixelRect.m_YMin &&
                    position.y < pixelRect.m_YMin + pixelRect.m_Height))
                continue;

            // Comes before the event mask test, so a camera with an empty mask still probes its
            // GUI layer.
            HitTestLegacyGUI(camera, position, currentHit[kLegacyGUIProbe]);

            const int32_t eventMask = camera->get_eventMask();
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(position);
            const float z = ray.m_Direction.z;
            // Stretches the clip range to the length the ray needs to cover it along z: near 1,
            // far 101 and z = 0.5 give 100 / 0.5 = 200. The absolute value handles rays pointing
            // down z, and a z close to 0 gets an infinite distance instead of a division by almost
            // nothing.
            const float distance = Mathf::Approximately(0.0f, z) ? std::numeric_limits<float>::infinity()
                                                                 : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer has to be both drawn by the camera and enabled for events: masks 0110 and
            // 0011 leave only 0010.
            const int32_t layerMask = camera->get_cullingMask() & eventMask;
            // A camera that clears its background hides what earlier cameras found under it.
            const int32_t clearFlags = camera->get_clearFlags();
            const bool hidesEarlierHits = clearFlags == 1 || clearFlags == 2;

            // A hit replaces the earlier camera's result. A miss erases it only if this camera
            // hides what lies beneath; otherwise the earlier hit shows through and is kept.
            mr::Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, layerMask);
            if (hit3D)
            {
                currentHit[kPhysics3DProbe].target = hit3D;
                currentHit[kPhysics3DProbe].camera = camera;
            }
            else if (hidesEarlierHits)
            {
                ClearHit(currentHit[kPhysics3DProbe]);
            }

            // The 2D result has its own slot, so a 3D and a 2D object under the same pointer are
            // both kept and both receive messages.
            mr::Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, layerMask);
            if (hit2D)
            {
                currentHit[kPhysics2DProbe].target = hit2D;
                currentHit[kPhysics2DProbe].camera = camera;
            }
            else if (hidesEarlierHits)
            {
                ClearHit(currentHit[kPhysics2DProbe]);
            }
        }
    }

    for (int32_t i = 0; i < kProbeCount; ++i)
        SendEvents(i, currentHit[i]);
    statics.s_MouseUsed = false;
}

// Handles the button first and hovering second, so on a press over a new object the down message
// arrives before enter. Each probe index has its own pressed and last-hit slots and is tracked
// independently.
void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    Statics& statics = S();
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // A reference into the shared array, so the assignment and the clearing below persist into
    // later frames.
    HitInfo& mouseDown = statics.m_MouseDownHit[i];
    if (pressed)
    {
        // A press over nothing sends no message and leaves the slot unchanged.
        if (HitInfo::op_Implicit(hit))
        {
            mouseDown = hit;
            mouseDown.SendMessage(S().m_MouseDownName);
        }
    }
    else if (!held)
    {
        if (HitInfo::op_Implicit(mouseDown))
        {
            // The as-button message goes out only when the release is over the object that was
            // pressed, and before the plain up message. Pressing A and releasing over B sends A
            // only the up message.
            if (HitInfo::Compare(hit, mouseDown))
                mouseDown.SendMessage(S().m_MouseUpAsButtonName);
            mouseDown.SendMessage(S().m_MouseUpName);
            // Forgetting the pressed object keeps the following frames, where the button is also
            // not held, from sending up again.
            ClearHit(mouseDown);
        }
    }
    else if (HitInfo::op_Implicit(mouseDown))
    {
        // Goes to the object that was pressed, wherever the pointer is now, on each later frame
        // while the button stays held.
        mouseDown.SendMessage(S().m_MouseDragName);
    }

    HitInfo& last = statics.m_LastHit[i];
    // Compares with the previous frame. Moving from nothing onto A sends enter and over; staying
    // on A sends over; moving on to B sends exit to A, then enter and over to B.
    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            hit.SendMessage(S().m_MouseOverName);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            last.SendMessage(S().m_MouseExitName);
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendMessage(S().m_MouseEnterName);
            hit.SendMessage(S().m_MouseOverName);
        }
    }
    // Stored even when the hit is empty, so that leaving an object sends exit once and not on each
    // frame after it.
    last = hit;
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::HitInfo, c)
{
    using OndrelEngine::HitInfo;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "HitInfo");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, camera, mr::Public);
    MR_METHOD(c, SendMessage, mr::Public);
    MR_STATIC_METHOD(c, op_Implicit, mr::Public);
    MR_STATIC_METHOD(c, Compare, mr::Public);
}

MR_DESCRIBE(OndrelEngine::SendMouseEvents, c)
{
    using OndrelEngine::SendMouseEvents;
    // HitInfo is registered as nested inside SendMouseEvents for managed code, although in C++ the
    // two sit side by side.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SendMouseEvents").Nested<OndrelEngine::HitInfo>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_MouseUsed, mr::Private);
    MR_STATIC_FIELD(c, m_LastHit, mr::Private);
    MR_STATIC_FIELD(c, m_MouseDownHit, mr::Private);
    MR_STATIC_FIELD(c, m_CurrentHit, mr::Private);
    MR_STATIC_FIELD(c, m_Cameras, mr::Private);
    MR_STATIC_FIELD(c, m_MouseDownName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseUpAsButtonName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseUpName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseDragName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseOverName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseExitName, mr::Private);
    MR_STATIC_FIELD(c, m_MouseEnterName, mr::Private);
    MR_STATIC_METHOD(c, SetMouseMoved, mr::Public);
    // Private to managed code but called by the engine by name, so the name must stay as it is.
    MR_STATIC_METHOD(c, DoSendMouseEvents, mr::Private);
    MR_STATIC_METHOD(c, HitTestLegacyGUI, mr::Private);
    MR_STATIC_METHOD(c, SendEvents, mr::Private);
}
