// Where the stand-in's touches come from: event-script lines and the X11 window's pointer. Each
// change of a touch is hit-tested (a touch that begins goes to the frontmost visible view under
// it in the key window and stays with that view) and delivered on the run loop's thread through
// the view's touch callbacks, with an event holding every touch that is down, as UIKit does.
// Main thread only.
//
// Script verbs (points in the window):
//   touch ID PHASE X Y [taps=N] [type=direct|indirect|stylus] [force=F]
//       PHASE is began, moved, stationary, ended or cancelled; ID a number naming the finger
//   drag ID X0 Y0 X1 Y1 FRAMES
//       began at (X0, Y0) now, moved along the line after each of the next FRAMES ticks to
//       (X1, Y1), ended there after the tick that follows
#pragma once

#include <string>
#include <vector>

#include "Platform/UIKit/Touch.h"

/// What a touch line asks for.
struct ScriptedTouch
{
    int id = 0;
    UITouchPhase phase = UITouchPhaseBegan;
    CGPoint point;
    int taps = 1;
    UITouchType type = UITouchTypeDirect;
    bool hasForce = false;
    double force = 0.0;
};

/// Reads the arguments of a "touch" line; false, with the reason, when one is malformed (an
/// unknown phase or option, a number that does not parse, is NaN or infinite).
bool ParseScriptedTouch(const std::vector<std::string>& args, ScriptedTouch& touch, std::string& reason);

namespace TouchSources
{
/// Registers "touch" and "drag" with the event-script reader. Idempotent.
void RegisterScriptVerbs();
/// One touch change in window points. A touch that begins under no view, one that begins
/// while its id is down, and a change of an id that is not down are reported and dropped.
void Deliver(const ScriptedTouch& touch);
/// Moves the drags along; the application calls it after every display-link tick.
void AfterTick();
/// The window's pointer in pixels: button 1 pressed, moved, released, or the grab lost.
enum class PointerEvent { kPressed, kMoved, kReleased, kGrabLost };
void DeliverWindowPointer(PointerEvent event, double xPixels, double yPixels);
/// Touches down now (tests).
size_t LiveTouchCount();
/// Forgets every touch and drag (tests; the end of a run).
void Reset();
} // namespace TouchSources
