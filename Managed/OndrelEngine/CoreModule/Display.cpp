// OndrelEngine.Display's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/Display.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Keeps the display array and the main display in shared statics and reads sizes and mouse
// positions through native calls. The class starts with one handle-zero object;
// RecreateDisplayList later swaps in a new array and a new main display, and FireDisplaysUpdated,
// a separate call, notifies the handler. The size getters cache nothing: each passes the object's
// handle to a native call that fills both width and height, then returns one of them.
void Display::cctor()
{
    Statics& statics = StaticsStorage();
    statics.displays = mr::Array<mr::Ref<Display>>::New(1);
    statics.displays[0] = mr::New<Display>();
    // The main display is the same object as element 0, not a second one; RecreateDisplayList
    // keeps this rule.
    statics._mainDisplay = statics.displays[0];
}

void Display::ctor()
{
    Base::ctor();
    nativeDisplay = mr::IntPtr{0};
}

void Display::ctor(mr::IntPtr display)
{
    Base::ctor();
    nativeDisplay = display;
}

void Display::GetSystemExtImpl(mr::IntPtr display, int32_t& w, int32_t& h)
{
    // The string lists the managed parameter types in the order of the function pointer type, so a
    // signature change has to be made in both.
    MR_ICALL("OndrelEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
        void (*)(mr::IntPtr, int32_t&, int32_t&))(display, w, h);
}

void Display::GetRenderingExtImpl(mr::IntPtr display, int32_t& w, int32_t& h)
{
    MR_ICALL("OndrelEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
        void (*)(mr::IntPtr, int32_t&, int32_t&))(display, w, h);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return MR_ICALL("OndrelEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
        int32_t (*)(int32_t, int32_t, int32_t&, int32_t&))(x, y, rx, ry);
}

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0;
    int32_t ry = 0;
    // The casts drop the fraction towards zero, so x = 10.9 is passed as 10; the input's z is not
    // used.
    const int32_t display =
        RelativeMouseAtImpl(static_cast<int32_t>(inputMouseCoordinates.x), static_cast<int32_t>(inputMouseCoordinates.y), rx, ry);
    return Vector3(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display));
}

int32_t Display::get_renderingWidth()
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return w;
}

int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(nativeDisplay, w, h);
    return h;
}

int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return w;
}

int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(nativeDisplay, w, h);
    return h;
}

// Builds new Display objects even for handles already known, so a Display kept from before the
// call is no longer in the list and keeps its old handle.
void Display::RecreateDisplayList(mr::Array<mr::IntPtr> nativeDisplays)
{
    const int32_t count = nativeDisplays ? nativeDisplays.get_Length() : 0;
    // A null or empty list leaves the current displays in place, so displays[0] below always
    // exists.
    if (count == 0)
        return;
    mr::Array<mr::Ref<Display>> displays = mr::Array<mr::Ref<Display>>::New(count);
    // Each element keeps the handle of its display connection, the main display first.
    for (int32_t i = 0; i < count; ++i)
        displays[i] = mr::New<Display>(static_cast<mr::IntPtr>(nativeDisplays[i]));
    // The array is published only once filled, and an array handed out earlier by get_displays is
    // not modified.
    S().displays = displays;
    S()._mainDisplay = displays[0];
}

void Display::FireDisplaysUpdated()
{
    // The local reference keeps this call on one handler, even if the static is replaced while it
    // runs.
    if (mr::Ref<DisplaysUpdatedHandler> handler = S().onDisplaysUpdated)
        handler->Invoke();
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::Display::DisplaysUpdatedHandler, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DisplaysUpdatedHandler");
}

MR_DESCRIBE(OndrelEngine::Display, c)
{
    using OndrelEngine::Display;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Display").Nested<Display::DisplaysUpdatedHandler>();
    MR_FIELD(c, nativeDisplay, mr::Internal);
    MR_STATIC_FIELD(c, displays, mr::Public);
    MR_STATIC_FIELD(c, _mainDisplay, mr::Private);
    MR_STATIC_FIELD(c, onDisplaysUpdated, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::IntPtr));
    MR_PROPERTY_GET(c, renderingWidth);
    MR_PROPERTY_GET(c, renderingHeight);
    MR_PROPERTY_GET(c, systemWidth);
    MR_PROPERTY_GET(c, systemHeight);
    MR_PROPERTY_GET(c, main);
    MR_STATIC_METHOD(c, GetSystemExtImpl, mr::Private);
    MR_STATIC_METHOD(c, GetRenderingExtImpl, mr::Private);
    MR_STATIC_METHOD(c, RelativeMouseAtImpl, mr::Private);
    MR_STATIC_METHOD(c, RelativeMouseAt, mr::Public);
    MR_STATIC_METHOD(c, RecreateDisplayList, mr::Private);
    MR_STATIC_METHOD(c, FireDisplaysUpdated, mr::Private);
}
