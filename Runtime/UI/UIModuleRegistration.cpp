// The canvas module's registration under the name "UI" (the module of Canvas, CanvasGroup and
// CanvasRenderer). Its three core hooks have nothing to do: the canvas manager is made by the
// canvas class's start-up and goes with its clean-up.
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"

namespace
{
void UIModuleInitialize()
{
}

void UIModuleSecondHook()
{
}

void UIModuleCleanup()
{
}

const bool kUIModuleRegistered = SetStaticallyLinkedModuleHooks("UI", &UIModuleInitialize, &UIModuleSecondHook, &UIModuleCleanup);
} // namespace
