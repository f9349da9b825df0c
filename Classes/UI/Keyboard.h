// The on-screen keyboard the engine drives (placeholder until the keyboard delegate lands).
#pragma once

#include "Platform/Foundation/NSObject.h"

struct ShellInterface;

class KeyboardDelegate : public NSObject
{
public:
    const char* ClassName() const override { return "KeyboardDelegate"; }
    static void Initialize();
    static KeyboardDelegate* Instance();
    static void StartReorientation();
    static void FinishReorientation();
    bool rotating = false;
};

void InstallKeyboardShellEntries(ShellInterface& shell);
void ResetKeyboardDelegate();
