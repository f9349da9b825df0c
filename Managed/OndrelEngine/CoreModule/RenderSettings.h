// OndrelEngine.RenderSettings: the ambient mode, colours and intensity of the current scene's
// render settings. Values are stored as given. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/CoreModule/Rendering/AmbientMode.h"

namespace OndrelEngine
{
// A static front for settings held by the engine: the class declares no fields of its own, so each
// read goes to the engine and nothing here can become stale.
class RenderSettings : public Object
{
    MR_CLASS(RenderSettings, Object)
public:
    static Rendering::AmbientMode get_ambientMode();
    static void set_ambientMode(Rendering::AmbientMode value);
    static float get_ambientIntensity();
    static void set_ambientIntensity(float value);
    static Color get_ambientSkyColor();
    // Taking the colour by value gives the _Injected method a named variable to bind its non-const
    // reference to, so callers may pass a temporary.
    static void set_ambientSkyColor(Color value) { set_ambientSkyColor_Injected(value); }
    static Color get_ambientEquatorColor();
    static void set_ambientEquatorColor(Color value) { set_ambientEquatorColor_Injected(value); }
    static Color get_ambientGroundColor();
    static void set_ambientGroundColor(Color value) { set_ambientGroundColor_Injected(value); }

    // The _Injected methods pass colours by reference; a getter overwrites its argument, and a
    // setter reads the new value from it.
    static void get_ambientSkyColor_Injected(Color& ret);
    static void set_ambientSkyColor_Injected(Color& value);
    static void get_ambientEquatorColor_Injected(Color& ret);
    static void set_ambientEquatorColor_Injected(Color& value);
    static void get_ambientGroundColor_Injected(Color& ret);
    static void set_ambientGroundColor_Injected(Color& value);
};
} // namespace OndrelEngine
