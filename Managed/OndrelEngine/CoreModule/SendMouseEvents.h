// OndrelEngine.SendMouseEvents: once per frame, finds the object under the pointer for three
// probes (GUI elements, 3D colliders, 2D colliders) over all cameras and sends the pointer
// messages (enter, over, exit, down, drag, up, up-as-button) to the objects it hit, without
// requiring a receiver; and HitInfo, one probe's hit. The engine calls DoSendMouseEvents and
// SetMouseMoved by name. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace OndrelEngine
{
// The game object a probe hit and the camera that found it.
struct HitInfo
{
    mr::Ref<GameObject> target;
    mr::Ref<Camera> camera;

    // The message, no argument, no receiver required; nothing once the target is destroyed.
    void SendMessage(mr::String name);
    // A hit: both the target and the camera are alive.
    static bool op_Implicit(HitInfo exists);
    // Targets and cameras equal by engine-object equality.
    static bool Compare(HitInfo lhs, HitInfo rhs);
};

class SendMouseEvents : public mr::Object
{
    MR_CLASS(SendMouseEvents, mr::Object)
public:
    // Probe indices of the hit arrays.
    static constexpr int32_t kLegacyGUIProbe = 0;
    static constexpr int32_t kPhysics3DProbe = 1;
    static constexpr int32_t kPhysics2DProbe = 2;
    static constexpr int32_t kProbeCount = 3;

    // The messages, one per role.
    static constexpr const char* kMouseDownMessage = "OnMouseDown";
    static constexpr const char* kMouseUpAsButtonMessage = "OnMouseUpAsButton";
    static constexpr const char* kMouseUpMessage = "OnMouseUp";
    static constexpr const char* kMouseDragMessage = "OnMouseDrag";
    static constexpr const char* kMouseOverMessage = "OnMouseOver";
    static constexpr const char* kMouseExitMessage = "OnMouseExit";
    static constexpr const char* kMouseEnterMessage = "OnMouseEnter";

private:
    struct Statics
    {
        bool s_MouseUsed;
        mr::Array<HitInfo> m_LastHit;
        mr::Array<HitInfo> m_MouseDownHit;
        mr::Array<HitInfo> m_CurrentHit;
        mr::Array<mr::Ref<Camera>> m_Cameras;
        // The message names, made once (as literals are), so that a frame with an object under
        // the pointer allocates nothing.
        mr::String m_MouseDownName;
        mr::String m_MouseUpAsButtonName;
        mr::String m_MouseUpName;
        mr::String m_MouseDragName;
        mr::String m_MouseOverName;
        mr::String m_MouseExitName;
        mr::String m_MouseEnterName;
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    // The next DoSendMouseEvents probes nothing, so the objects under the pointer get exit.
    static void SetMouseMoved();
    // One frame's probing and messages; a non-zero flag skips cameras that render into a texture.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    // The camera's GUI-layer probe: sets or clears `hit` only when the camera has a GUI layer.
    static void HitTestLegacyGUI(mr::Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit);
    // The messages of one probe for this frame's hit.
    static void SendEvents(int32_t i, HitInfo hit);

    // The camera array DoSendMouseEvents reuses while the camera count stays the same.
    static mr::Array<mr::Ref<Camera>> CamerasForTests() { return S().m_Cameras; }
    // Forgets every hit, the pressed objects and the camera array.
    static void ResetForTests();
};
} // namespace OndrelEngine
