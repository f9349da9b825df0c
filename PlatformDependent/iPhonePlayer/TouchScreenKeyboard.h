// The engine's side of the on-screen keyboard: one record per managed keyboard object (its type,
// flags and a copy of the placeholder) and the natives of the managed keyboard class, which reach
// the shell's keyboard through ShellInterface. A new keyboard is shown at the next delivery of the
// deferred user-interface requests, outside the script call that asked for it. Main thread only.
#pragma once

#include <string>

struct TouchScreenKeyboardRecord
{
    int keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    char* placeholder = nullptr; // owned copy

    TouchScreenKeyboardRecord() = default;
    ~TouchScreenKeyboardRecord();
    TouchScreenKeyboardRecord(const TouchScreenKeyboardRecord&) = delete;
    TouchScreenKeyboardRecord& operator=(const TouchScreenKeyboardRecord&) = delete;
};

/// Fills the record, hands the request to the shell and asks for the keyboard to be shown.
void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboardRecord* record, const char* text, int keyboardType,
    bool autocorrection, bool multiline, bool secure, bool alert, const char* placeholder);
/// Runs the record's destructor (the managed object frees its memory).
void TouchScreenKeyboard_Destroy(TouchScreenKeyboardRecord* record);

bool TouchScreenKeyboard_GetActive();
/// True shows the keyboard, false hides it (lost focus).
void TouchScreenKeyboard_SetActive(bool active);
bool TouchScreenKeyboard_GetDone();
bool TouchScreenKeyboard_GetWasCanceled();
/// Empty when there is none.
std::string TouchScreenKeyboard_GetText();
void TouchScreenKeyboard_SetText(const char* text);
void TouchScreenKeyboard_SetHideInput(bool hidden);
bool TouchScreenKeyboard_GetCanGetSelection();
void TouchScreenKeyboard_GetSelectionInternal(int* start, int* length);
