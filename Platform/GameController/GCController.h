// Game controllers of the GameController stand-in. The framework is present (its bundle loads
// and offers the class "GCController") when the device profile says "game-controller = 1" or
// once a script has connected a controller; otherwise the class is nil and no controller is
// ever listed. Controllers are connected, pressed, moved and paused by event-script lines or
// tests. Main thread only.
//
// Script verbs:
//   controller-connect N extended|standard [motion]    N names the controller in later lines
//   controller N press|release BUTTON   BUTTON: a b x y up down left right left-shoulder
//                                       right-shoulder left-trigger right-trigger
//   controller N stick left|right X Y   the thumbstick (standard gamepads: left is the d-pad)
//   controller N pause                  the pause button (calls the paused handler)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSObject.h"

inline constexpr const char* kGameControllerFrameworkPath = "/System/Library/Frameworks/GameController.framework";

struct GCControllerButtonInput
{
    float value = 0.0f;
    bool pressed = false;
    void Set(bool down)
    {
        pressed = down;
        value = down ? 1.0f : 0.0f;
    }
};

struct GCControllerAxisInput
{
    float value = 0.0f;
};

struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis;
    GCControllerAxisInput yAxis;
    GCControllerButtonInput up, down, left, right;
    /// Positions the pad; its four directions read as pressed past half way.
    void SetValues(float x, float y);
};

/// The standard gamepad: a d-pad, four face buttons and two shoulders.
struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
};

/// The extended gamepad adds two thumbsticks and two triggers.
struct GCExtendedGamepad : GCGamepad
{
    GCControllerDirectionPad leftThumbstick;
    GCControllerDirectionPad rightThumbstick;
    GCControllerButtonInput leftTrigger, rightTrigger;
};

struct GCVector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct GCQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

/// A controller's motion: gravity and user acceleration; the stand-in's controllers have no
/// attitude or rotation rate of their own (they answer "hasAttitudeAndRotationRate" with NO).
class GCMotion : public NSObject
{
public:
    const char* ClassName() const override { return "GCMotion"; }
    bool RespondsToSelector(const char* name) const override;
    bool HasAttitudeAndRotationRate() const { return false; }

    GCVector3 gravity;
    GCVector3 userAcceleration;
    GCVector3 rotationRate;
    GCQuaternion attitude;
};

class GCController : public NSObject
{
public:
    using PausedHandler = std::function<void(GCController* controller)>;

    const char* ClassName() const override { return "GCController"; }

    /// The connected controllers, in the order they connected.
    static std::vector<GCController*> Controllers();

    /// Null unless the controller is an extended gamepad.
    GCExtendedGamepad* ExtendedGamepad() { return m_Extended ? &m_Pad : nullptr; }
    /// Every controller offers the standard profile (an extended pad's shared elements).
    GCGamepad* Gamepad() { return &m_Pad; }
    /// Null for a controller without motion.
    GCMotion* Motion() { return m_Motion.Get(); }
    const PausedHandler& ControllerPausedHandler() const { return m_PausedHandler; }
    void SetControllerPausedHandler(PausedHandler handler) { m_PausedHandler = std::move(handler); }

    // The stand-in's side.
    /// Connects a controller named `id`; false (logged) when that id is connected already.
    static bool Connect(int id, bool extended, bool motion);
    static GCController* Find(int id);
    /// Presses or releases a button by its script name; false (logged) for a name outside the
    /// table or an element this kind of controller lacks.
    bool SetButton(const std::string& name, bool pressed);
    /// "left" or "right"; false (logged) for anything else or a right stick a standard pad lacks.
    bool SetStick(const std::string& stick, float x, float y);
    /// The pause button: the paused handler runs (when set).
    void PressPause();
    /// Disconnects every controller and forgets that a script made the framework present (tests).
    static void ResetAll();

    /// Registers "controller-connect" and "controller" with the event-script reader.
    static void RegisterScriptVerbs();

private:
    int m_Id = 0;
    bool m_Extended = false;
    GCExtendedGamepad m_Pad;
    NSRef<GCMotion> m_Motion;
    PausedHandler m_PausedHandler;
};

/// What the framework's bundle offers under the name "GCController": the class's list.
struct GCControllerClass
{
    std::vector<GCController*> (*controllers)();
};

/// Whether the framework exists on this device (SystemFrameworks.cpp asks).
bool IsGameControllerFrameworkPresent();
