/*
 * Keeps a process-wide list of simulated game controllers and changes their state from
 * event-script lines. Two script verbs are registered, each with a validator that checks the words
 * of a line and a runner that acts on them. The runner of "controller" looks the controller up by
 * its number and passes the action to that object, which writes into its pad or calls its paused
 * handler. Connecting a controller also makes the framework count as present, whatever the device
 * profile says, until everything is reset.
 */
#include "Platform/GameController/GCController.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"

namespace GCControllerDetail
{
// The list holds a counted reference to each controller, so the raw pointers handed out by Find
// and Controllers stay good while the entry is in it. The flag is separate from the list because
// it feeds IsGameControllerFrameworkPresent.
struct GameControllerState
{
    std::vector<NSRef<GCController>> connected;
    bool connectedByScript = false;
};

GameControllerState& State()
{
    // Built on the first call, so the state is ready whenever another function asks for it.
    static GameControllerState state;
    return state;
}

// Each name here needs a branch in GCController::SetButton, which maps it to a pad element. The
// trigger names pass this table for standard controllers too, because validation does not know the
// controller's kind; SetButton refuses them later.
const char* const kButtonNames[] = {"a", "b", "x", "y", "up", "down", "left", "right", "left-shoulder", "right-shoulder", "left-trigger",
    "right-trigger"};

bool IsButtonName(const std::string& name)
{
    for (const char* known : kButtonNames)
        if (name == known)
            return true;
    return false;
}

bool ParseControllerId(const std::string& text, int& id)
{
    // The whole text must be a non-negative number: "3" gives 3, "3x" fails because parsing stops
    // before the end, "-1" parses but fails the sign test, and an empty text fails with an error
    // code.
    auto result = std::from_chars(text.data(), text.data() + text.size(), id);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && id >= 0;
}

bool ValidateConnect(const std::vector<std::string>& args, std::string& reason)
{
    int id = 0;
    // The first two words are read without a size check, which relies on the minimum of 2 given at
    // registration; only the third is optional.
    if (!ParseControllerId(args[0], id))
        reason = "\"" + args[0] + "\" is not a controller number";
    else if (args[1] != "extended" && args[1] != "standard")
        reason = "\"" + args[1] + "\" is not extended or standard";
    else if (args.size() > 2 && args[2] != "motion")
        reason = "\"" + args[2] + "\" is not motion";
    else
        return true;
    return false;
}

bool ValidateController(const std::vector<std::string>& args, std::string& reason)
{
    int id = 0;
    if (!ParseControllerId(args[0], id))
    {
        reason = "\"" + args[0] + "\" is not a controller number";
        return false;
    }
    const std::string& action = args[1];
    if (action == "pause" && args.size() == 2)
        return true;
    if ((action == "press" || action == "release") && args.size() == 3)
    {
        if (IsButtonName(args[2]))
            return true;
        reason = "\"" + args[2] + "\" is not a controller button";
        return false;
    }
    // Five words are the controller number, "stick", the side, X and Y, so the numbers start at
    // index 3. The parsed values are dropped here; only success and the reason matter.
    if (action == "stick" && args.size() == 5)
    {
        double values[2];
        if (args[2] != "left" && args[2] != "right")
        {
            reason = "\"" + args[2] + "\" is not left or right";
            return false;
        }
        return ParseScriptNumbers(std::vector<std::string>(args.begin() + 3, args.end()), 2, values, reason);
    }
    // Reached by an unknown action and also by a known one with the wrong number of words, such as
    // "controller 1 press" without a button.
    reason = "controller N press|release BUTTON, controller N stick left|right X Y or controller N pause";
    return false;
}

void RunController(const std::vector<std::string>& args)
{
    int id = 0;
    ParseControllerId(args[0], id);
    GCController* controller = GCController::Find(id);
    // Validation never looks at the list of connected controllers, so a well-formed line for an
    // absent one ends here.
    if (controller == nullptr)
    {
        NSLog("Controller %d is not connected; the line is ignored", id);
        return;
    }
    const std::string& action = args[1];
    if (action == "pause")
        controller->PressPause();
    else if (action == "press" || action == "release")
        controller->SetButton(args[2], action == "press");
    else
    {
        double values[2] = {};
        std::string reason;
        if (ParseScriptNumbers(std::vector<std::string>(args.begin() + 3, args.end()), 2, values, reason))
            controller->SetStick(args[2], static_cast<float>(values[0]), static_cast<float>(values[1]));
    }
}
} // namespace GCControllerDetail

void GCControllerDirectionPad::SetValues(float x, float y)
{
    // The axes keep the signed position, while each direction gets only its own half: x = -0.8
    // gives left 0.8 and pressed, right 0. The threshold is strict, so exactly 0.5 is not pressed.
    // Positive y is up.
    xAxis.value = x;
    yAxis.value = y;
    right.pressed = x > 0.5f;
    right.value = std::max(x, 0.0f);
    left.pressed = x < -0.5f;
    left.value = std::max(-x, 0.0f);
    up.pressed = y > 0.5f;
    up.value = std::max(y, 0.0f);
    down.pressed = y < -0.5f;
    down.value = std::max(-y, 0.0f);
}

bool GCMotion::RespondsToSelector(const char* name) const
{
    // Answering yes here only says that the method can be called; HasAttitudeAndRotationRate
    // itself returns false. The name must not be null, since strcmp reads it.
    return std::strcmp(name, "hasAttitudeAndRotationRate") == 0 || NSObject::RespondsToSelector(name);
}

std::vector<GCController*> GCController::Controllers()
{
    std::vector<GCController*> list;
    if (!IsGameControllerFrameworkPresent())
        return list;
    for (const NSRef<GCController>& controller : GCControllerDetail::State().connected)
        list.push_back(controller.Get());
    return list;
}

bool GCController::Connect(int id, bool extended, bool motion)
{
    GCControllerDetail::GameControllerState& state = GCControllerDetail::State();
    // Refusing a duplicate before anything is built keeps ids unique, so Find has at most one
    // match.
    if (Find(id) != nullptr)
    {
        NSLog("Controller %d is connected already", id);
        return false;
    }
    NSRef<GCController> controller = MakeNSRef<GCController>();
    controller->m_Id = id;
    controller->m_Extended = extended;
    if (motion)
        controller->m_Motion = MakeNSRef<GCMotion>();
    state.connected.push_back(controller);
    state.connectedByScript = true;
    return true;
}

GCController* GCController::Find(int id)
{
    for (const NSRef<GCController>& controller : GCControllerDetail::State().connected)
        if (controller->m_Id == id)
            return controller.Get();
    return nullptr;
}

bool GCController::SetButton(const std::string& name, bool pressed)
{
    // Stays null for an unknown name and for a trigger on a standard pad, so both share one
    // refusal below. A direction pressed by name leaves the d-pad's axes alone, whereas SetStick
    // on a standard pad rewrites all four directions.
    GCControllerButtonInput* button = nullptr;
    if (name == "a")
        button = &m_Pad.buttonA;
    else if (name == "b")
        button = &m_Pad.buttonB;
    else if (name == "x")
        button = &m_Pad.buttonX;
    else if (name == "y")
        button = &m_Pad.buttonY;
    else if (name == "up")
        button = &m_Pad.dpad.up;
    else if (name == "down")
        button = &m_Pad.dpad.down;
    else if (name == "left")
        button = &m_Pad.dpad.left;
    else if (name == "right")
        button = &m_Pad.dpad.right;
    else if (name == "left-shoulder")
        button = &m_Pad.leftShoulder;
    else if (name == "right-shoulder")
        button = &m_Pad.rightShoulder;
    else if (name == "left-trigger" && m_Extended)
        button = &m_Pad.leftTrigger;
    else if (name == "right-trigger" && m_Extended)
        button = &m_Pad.rightTrigger;
    if (button == nullptr)
    {
        NSLog("Controller %d has no button \"%s\"; the press is refused", m_Id, name.c_str());
        return false;
    }
    button->Set(pressed);
    return true;
}

bool GCController::SetStick(const std::string& stick, float x, float y)
{
    GCControllerDirectionPad* pad = nullptr;
    if (stick == "left")
        pad = m_Extended ? &m_Pad.leftThumbstick : &m_Pad.dpad;
    else if (stick == "right" && m_Extended)
        pad = &m_Pad.rightThumbstick;
    if (pad == nullptr)
    {
        NSLog("Controller %d has no stick \"%s\"; the move is refused", m_Id, stick.c_str());
        return false;
    }
    pad->SetValues(x, y);
    return true;
}

void GCController::PressPause()
{
    // Calling through a copy keeps the running function and its captures alive when the handler
    // calls SetControllerPausedHandler.
    if (m_PausedHandler)
    {
        PausedHandler handler = m_PausedHandler; // the handler may replace itself
        handler(this);
    }
}

void GCController::ResetAll()
{
    GCControllerDetail::GameControllerState& state = GCControllerDetail::State();
    // Controllers referenced elsewhere live on but can no longer be found by id. Presence falls
    // back to the device profile.
    state.connected.clear();
    state.connectedByScript = false;
}

void GCController::RegisterScriptVerbs()
{
    RegisterEventScriptVerb(
        "controller-connect", 2, 3,
        [](const std::vector<std::string>& args) {
            int id = 0;
            GCControllerDetail::ParseControllerId(args[0], id);
            // The mere existence of a third word means motion, as the validator admits no other
            // word there: "1 extended motion" becomes Connect(1, true, true).
            Connect(id, args[1] == "extended", args.size() > 2);
        },
        &GCControllerDetail::ValidateConnect);
    RegisterEventScriptVerb("controller", 2, 5, &GCControllerDetail::RunController, &GCControllerDetail::ValidateController);
}

bool IsGameControllerFrameworkPresent()
{
    return GetDeviceProfile().gameController || GCControllerDetail::State().connectedByScript;
}
