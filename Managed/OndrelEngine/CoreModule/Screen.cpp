// OndrelEngine.Screen's and Cursor's bindings; the descriptions of Screen, Resolution,
// ScreenOrientation, Cursor and CursorLockMode.
#include "Managed/OndrelEngine/CoreModule/Screen.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
mr::String Resolution::ToString() const
{
    // The arguments fill the placeholders in order: 1920, 1080 and 60 give "1920 x 1080 @ 60Hz".
    return mr::String::Format(mr::String::FromUtf8("{0} x {1} @ {2}Hz"), m_Width, m_Height, m_RefreshRate);
}

mr::Array<Resolution> Screen::get_resolutions()
{
    // The string names the engine function by its managed signature, while the pointer type states
    // the C++ one. The two describe the same call and must be changed together, here and in the
    // bindings below.
    return MR_ICALL("OndrelEngine.Screen::get_resolutions()", mr::Array<Resolution> (*)())();
}

void Screen::INTERNAL_get_currentResolution(Resolution* value)
{
    MR_ICALL("OndrelEngine.Screen::INTERNAL_get_currentResolution(OndrelEngine.Resolution&)", void (*)(Resolution*))(value);
}

Resolution Screen::get_currentResolution()
{
    // Zeroed before the call, then filled in by the engine through the pointer. The struct is
    // returned by an out parameter, which is why the signature string ends in Resolution&.
    Resolution value{};
    INTERNAL_get_currentResolution(&value);
    return value;
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // The four-argument form is the only one bound to the engine; the three-argument overload in
    // the header ends up here with a refresh rate of 0.
    MR_ICALL("OndrelEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
        void (*)(int32_t, int32_t, bool, int32_t))(width, height, fullscreen, preferredRefreshRate);
}

bool Screen::get_fullScreen()
{
    return MR_ICALL("OndrelEngine.Screen::get_fullScreen()", bool (*)())();
}

int32_t Screen::get_width()
{
    return MR_ICALL("OndrelEngine.Screen::get_width()", int32_t (*)())();
}

int32_t Screen::get_height()
{
    return MR_ICALL("OndrelEngine.Screen::get_height()", int32_t (*)())();
}

float Screen::get_dpi()
{
    return MR_ICALL("OndrelEngine.Screen::get_dpi()", float (*)())();
}

void Screen::set_orientation(ScreenOrientation value)
{
    // The enum crosses to the engine as its 32-bit underlying value, so the numbers in
    // ScreenOrientation are part of this call's contract.
    MR_ICALL("OndrelEngine.Screen::set_orientation(OndrelEngine.ScreenOrientation)", void (*)(ScreenOrientation))(value);
}

void Screen::set_sleepTimeout(int32_t value)
{
    MR_ICALL("OndrelEngine.Screen::set_sleepTimeout(System.Int32)", void (*)(int32_t))(value);
}

CursorLockMode Cursor::get_lockState()
{
    return MR_ICALL("OndrelEngine.Cursor::get_lockState()", CursorLockMode (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Resolution, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Resolution");
    // The fields are registered under their m_ names as private, and the read-only properties
    // below expose the same values publicly.
    MR_FIELD(c, m_Width, mr::Private);
    MR_FIELD(c, m_Height, mr::Private);
    MR_FIELD(c, m_RefreshRate, mr::Private);
    MR_PROPERTY_GET(c, width);
    MR_PROPERTY_GET(c, height);
    MR_PROPERTY_GET(c, refreshRate);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE_ENUM(OndrelEngine::ScreenOrientation, c)
{
    using O = OndrelEngine::ScreenOrientation;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ScreenOrientation");
    // Each managed name is paired by hand with its enumerator, so a value added to the enum needs
    // an entry here to be visible by name.
    c.Value("Unknown", O::Unknown)
        .Value("Portrait", O::Portrait)
        .Value("PortraitUpsideDown", O::PortraitUpsideDown)
        .Value("LandscapeLeft", O::LandscapeLeft)
        .Value("LandscapeRight", O::LandscapeRight)
        .Value("AutoRotation", O::AutoRotation);
}

MR_DESCRIBE(OndrelEngine::Screen, c)
{
    using OndrelEngine::Screen;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Screen").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, resolutions);
    MR_STATIC_METHOD(c, INTERNAL_get_currentResolution, mr::Private);
    MR_PROPERTY_GET(c, currentResolution);
    // SetResolution is overloaded, so its bare name would be ambiguous. The written signature
    // picks the overload, and each one is registered separately.
    MR_STATIC_METHOD_SIG(c, SetResolution, mr::Public, void(int32_t, int32_t, bool, int32_t));
    MR_STATIC_METHOD_SIG(c, SetResolution, mr::Public, void(int32_t, int32_t, bool));
    MR_PROPERTY_GET(c, fullScreen);
    MR_PROPERTY_GET(c, width);
    MR_PROPERTY_GET(c, height);
    MR_PROPERTY_GET(c, dpi);
    // The getter is given as nullptr, which makes the property write-only. The setter is
    // registered as a method in the same expression, and its Info() ties it to the property.
    // sleepTimeout is built the same way.
    c.Property("orientation", nullptr, MR_STATIC_METHOD(c, set_orientation, mr::Public).Info());
    c.Property("sleepTimeout", nullptr, MR_STATIC_METHOD(c, set_sleepTimeout, mr::Public).Info());
}

MR_DESCRIBE_ENUM(OndrelEngine::CursorLockMode, c)
{
    using M = OndrelEngine::CursorLockMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "CursorLockMode");
    c.Value("None", M::None).Value("Locked", M::Locked).Value("Confined", M::Confined);
}

MR_DESCRIBE(OndrelEngine::Cursor, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Cursor").Sealed();
    MR_CTOR(c, ctor);
    // Only a getter is registered, so managed code can read the lock state through this class but
    // not change it.
    MR_PROPERTY_GET(c, lockState);
}
