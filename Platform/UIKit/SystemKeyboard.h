// The system keyboard of the UIKit stand-in. It comes up when a text input becomes first
// responder (did-show and did-change-frame, the end frame at the bottom of the screen with the
// profile's keyboard height) and goes when none is (will-hide, then did-change-frame below the
// screen). Typing goes to the first responder: "type TEXT" a composed character at a time,
// "paste TEXT" at once, "key return|done|cancel|backspace" (done and cancel press the bar-button
// items of the input's toolbar), or the X11 window's key presses. "key escape" is the hardware
// keyboard's (HardwareKeyboard.h). Main thread only.
#pragma once

#include <string>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIGeometry.h"

class UIView;

inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

/// A user info holding the end frame, and reading it back (false without one).
PropertyListValue KeyboardUserInfo(CGRect endFrame);
bool KeyboardEndFrame(const PropertyListValue& userInfo, CGRect& frame);

/// A text input became or stopped being first responder.
void SystemKeyboardInputBegan(UIView* input);
void SystemKeyboardInputEnded(UIView* input);
bool IsSystemKeyboardShown();
/// The frame the keyboard takes on screen, in window points.
CGRect SystemKeyboardFrame();

/// Typing into the first responder; invalid UTF-8 is refused with a log line. False when there is
/// no text input to type into or it refused.
bool SystemKeyboardType(const std::string& utf8, bool paste);
/// "return", "done", "cancel" or "backspace".
bool SystemKeyboardKey(const std::string& key);

/// "key" alone: the on-screen keyboard's keys and the hardware escape key.
void RegisterKeyScriptVerb();
/// "type", "paste" and "key".
void RegisterSystemKeyboardScriptVerbs();
/// Hidden, no state (tests).
void ResetSystemKeyboard();
