// OndrelEngine.Display: the displays the shell knows, by their native handles (zero for the
// placeholder that stands for the main display until the engine sends the list), with their
// system and rendering sizes. The engine calls RecreateDisplayList and FireDisplaysUpdated by name
// when the shell's display list changes. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class Display : public mr::Object
{
    MR_CLASS(Display, mr::Object)
public:
    class DisplaysUpdatedHandler : public mr::Delegate<void()>
    {
        MR_CLASS(DisplaysUpdatedHandler, MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Array<mr::Ref<Display>> displays;
        mr::Ref<Display> _mainDisplay;
        mr::Ref<DisplaysUpdatedHandler> onDisplaysUpdated;
    };
    MR_STATICS(Statics)

public:
    mr::IntPtr nativeDisplay;

    static void cctor();
    void ctor();
    void ctor(mr::IntPtr nativeDisplay);

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    static mr::Array<mr::Ref<Display>> get_displays() { return S().displays; }
    static mr::Ref<Display> get_main() { return S()._mainDisplay; }
    // The handler of display-list changes (null for none).
    static mr::Ref<DisplaysUpdatedHandler>& DisplaysUpdated() { return S().onDisplaysUpdated; }

    static void GetSystemExtImpl(mr::IntPtr nativeDisplay, int32_t& w, int32_t& h);
    static void GetRenderingExtImpl(mr::IntPtr nativeDisplay, int32_t& w, int32_t& h);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);
    // (x, y, display index) of a screen position; (0, 0, 0) on this platform.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Called by the engine by name.
    static void RecreateDisplayList(mr::Array<mr::IntPtr> nativeDisplays);
    static void FireDisplaysUpdated();
};
} // namespace OndrelEngine
