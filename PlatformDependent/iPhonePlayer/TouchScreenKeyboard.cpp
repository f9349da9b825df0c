/*
 * Connects the managed keyboard class to the shell's keyboard. Creating a keyboard stores its
 * settings in a record, passes them to the shell and then files a request to show it. The other
 * calls take no record and go straight to the shell, so they act on its one keyboard whichever
 * object made the call.
 */
#include "PlatformDependent/iPhonePlayer/TouchScreenKeyboard.h"

#include <cstdlib>
#include <cstring>

#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

TouchScreenKeyboardRecord::~TouchScreenKeyboardRecord()
{
    std::free(placeholder);
}

void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboardRecord* record, const char* text, int keyboardType,
    bool autocorrection, bool multiline, bool secure, bool alert, const char* placeholder)
{
    // Without a record nothing reaches the shell and no keyboard is requested.
    if (record == nullptr)
        return;
    record->keyboardType = keyboardType;
    record->autocorrection = autocorrection;
    record->multiline = multiline;
    record->secure = secure;
    record->alert = alert;
    std::free(record->placeholder);
    // A null placeholder becomes an owned empty string. The shell is given this copy, which lasts
    // until the record is filled again or destroyed.
    record->placeholder = strdup(placeholder != nullptr ? placeholder : "");
    Shell::KeyboardSetParams(keyboardType, autocorrection ? 1 : 0, multiline ? 1 : 0, secure ? 1 : 0, alert ? 1 : 0, text,
        record->placeholder);
    // Comes after the parameters are set, so the keyboard is shown with this record's settings.
    RequestKeyboardShow();
}

// Frees the placeholder but not the record itself. Call it once per record, as the pointer is not
// cleared.
void TouchScreenKeyboard_Destroy(TouchScreenKeyboardRecord* record)
{
    if (record != nullptr)
        record->~TouchScreenKeyboardRecord();
}

bool TouchScreenKeyboard_GetActive()
{
    return Shell::KeyboardIsActive();
}

void TouchScreenKeyboard_SetActive(bool active)
{
    if (active)
        Shell::KeyboardShow();
    else
        Shell::KeyboardHide();
}

bool TouchScreenKeyboard_GetDone()
{
    return Shell::KeyboardGetStatus();
}

bool TouchScreenKeyboard_GetWasCanceled()
{
    return Shell::KeyboardWasCanceled();
}

std::string TouchScreenKeyboard_GetText()
{
    // Copied into a string, so the result does not depend on how long the shell keeps its buffer.
    const char* text = Shell::KeyboardGetText();
    return text != nullptr ? std::string(text) : std::string();
}

void TouchScreenKeyboard_SetText(const char* text)
{
    Shell::KeyboardSetText(text);
}

void TouchScreenKeyboard_SetHideInput(bool hidden)
{
    Shell::KeyboardSetInputHidden(hidden);
}

bool TouchScreenKeyboard_GetCanGetSelection()
{
    return Shell::KeyboardCanGetSelection();
}

void TouchScreenKeyboard_GetSelectionInternal(int* start, int* length)
{
    Shell::KeyboardGetSelection(start, length);
}
