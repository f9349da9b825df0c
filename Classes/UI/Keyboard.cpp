#include "Classes/UI/Keyboard.h"

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

namespace KeyboardDetail
{
NSRef<KeyboardDelegate> g_Keyboard;
}

void KeyboardDelegate::Initialize()
{
    if (!KeyboardDetail::g_Keyboard)
        KeyboardDetail::g_Keyboard = MakeNSRef<KeyboardDelegate>();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    Initialize();
    return KeyboardDetail::g_Keyboard.Get();
}

void KeyboardDelegate::StartReorientation()
{
    if (KeyboardDetail::g_Keyboard)
        KeyboardDetail::g_Keyboard->rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDetail::g_Keyboard)
        KeyboardDetail::g_Keyboard->rotating = false;
}

void InstallKeyboardShellEntries(ShellInterface&) {}

void ResetKeyboardDelegate()
{
    KeyboardDetail::g_Keyboard.Reset();
}
