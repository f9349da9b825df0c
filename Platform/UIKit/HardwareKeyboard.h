// Key presses of a hardware keyboard attached to the device, as the event script makes them:
// "key escape" sends the key's press to the responder that takes key events (the first
// responder, else the key window's root view, else its frontmost view), and its release after
// the next display-link tick, so the key is held for one frame. The event script's other "key"
// names are the on-screen keyboard's (SystemKeyboard.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>

class UIView;

namespace HardwareKeyboard
{
/// The HID usage of a key name the script may press ("escape"), or 0 for any other name.
int64_t UsageOfKeyName(const std::string& name);
/// The view key events go to now, or null when there is no key window and no first responder.
UIView* KeyEventTarget();
/// The key goes down in the key event target and is released after the next tick. A key still
/// held is not pressed again. False when no view takes the press or the usage is 0.
bool Press(int64_t usage);
/// After a display-link tick, before the tick's scripted events: the held keys are released, each
/// in the view it went down in.
void AfterTick();
/// Forgets the held keys without releasing them (tests, shutdown).
void Reset();
} // namespace HardwareKeyboard
