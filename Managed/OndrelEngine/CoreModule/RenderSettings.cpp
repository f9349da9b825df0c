// OndrelEngine.RenderSettings' bindings and the descriptions of RenderSettings and AmbientMode.
#include "Managed/OndrelEngine/CoreModule/RenderSettings.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The members of RenderSettings are static, so no object reference is passed to the bindings. Mode
// and intensity travel directly by value, while colours go through the _Injected methods by
// address.
Rendering::AmbientMode RenderSettings::get_ambientMode()
{
    return MR_ICALL("OndrelEngine.RenderSettings::get_ambientMode()", Rendering::AmbientMode (*)())();
}

void RenderSettings::set_ambientMode(Rendering::AmbientMode value)
{
    MR_ICALL("OndrelEngine.RenderSettings::set_ambientMode(OndrelEngine.Rendering.AmbientMode)", void (*)(Rendering::AmbientMode))(value);
}

float RenderSettings::get_ambientIntensity()
{
    return MR_ICALL("OndrelEngine.RenderSettings::get_ambientIntensity()", float (*)())();
}

void RenderSettings::set_ambientIntensity(float value)
{
    MR_ICALL("OndrelEngine.RenderSettings::set_ambientIntensity(System.Single)", void (*)(float))(value);
}

// The three colour getters share one pattern: a local is filled by the matching _Injected method
// and returned as a copy, so changing the result does not alter the settings.
Color RenderSettings::get_ambientSkyColor()
{
    Color value;
    get_ambientSkyColor_Injected(value);
    return value;
}

Color RenderSettings::get_ambientEquatorColor()
{
    Color value;
    get_ambientEquatorColor_Injected(value);
    return value;
}

Color RenderSettings::get_ambientGroundColor()
{
    Color value;
    get_ambientGroundColor_Injected(value);
    return value;
}

// The signature text names a managed by-reference Color, which the native function type takes as a
// pointer. The engine writes the result through it into the caller's variable, which must stay
// alive for the call.
void RenderSettings::get_ambientSkyColor_Injected(Color& ret)
{
    MR_ICALL("OndrelEngine.RenderSettings::get_ambientSkyColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&ret);
}

// Here the address carries the input. Called from set_ambientSkyColor, it points at that method's
// own parameter, so the caller's colour is not exposed to the engine.
void RenderSettings::set_ambientSkyColor_Injected(Color& value)
{
    MR_ICALL("OndrelEngine.RenderSettings::set_ambientSkyColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&value);
}

void RenderSettings::get_ambientEquatorColor_Injected(Color& ret)
{
    MR_ICALL("OndrelEngine.RenderSettings::get_ambientEquatorColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&ret);
}

void RenderSettings::set_ambientEquatorColor_Injected(Color& value)
{
    MR_ICALL("OndrelEngine.RenderSettings::set_ambientEquatorColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&value);
}

void RenderSettings::get_ambientGroundColor_Injected(Color& ret)
{
    MR_ICALL("OndrelEngine.RenderSettings::get_ambientGroundColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&ret);
}

void RenderSettings::set_ambientGroundColor_Injected(Color& value)
{
    MR_ICALL("OndrelEngine.RenderSettings::set_ambientGroundColor_Injected(OndrelEngine.Color&)", void (*)(Color*))(&value);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::Rendering::AmbientMode, c)
{
    using M = OndrelEngine::Rendering::AmbientMode;
    // The enumeration sits in the Rendering sub-namespace, unlike RenderSettings itself, and the
    // binding text of set_ambientMode spells out that full name.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Rendering", "AmbientMode");
    // Numbers come from the C++ enumeration and are not consecutive: Trilight is 1 and Flat is 3,
    // so the value must not be taken from the position in this list.
    c.Value("Skybox", M::Skybox).Value("Trilight", M::Trilight).Value("Flat", M::Flat).Value("Custom", M::Custom);
}

MR_DESCRIBE(OndrelEngine::RenderSettings, c)
{
    using OndrelEngine::RenderSettings;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RenderSettings").Sealed();
    MR_PROPERTY(c, ambientMode);
    MR_PROPERTY(c, ambientIntensity);
    MR_PROPERTY(c, ambientSkyColor);
    MR_PROPERTY(c, ambientEquatorColor);
    MR_PROPERTY(c, ambientGroundColor);
    // The _Injected methods are described as private although they are public in C++; managed
    // callers use the colour properties above.
    MR_STATIC_METHOD(c, get_ambientSkyColor_Injected, mr::Private);
    MR_STATIC_METHOD(c, set_ambientSkyColor_Injected, mr::Private);
    MR_STATIC_METHOD(c, get_ambientEquatorColor_Injected, mr::Private);
    MR_STATIC_METHOD(c, set_ambientEquatorColor_Injected, mr::Private);
    MR_STATIC_METHOD(c, get_ambientGroundColor_Injected, mr::Private);
    MR_STATIC_METHOD(c, set_ambientGroundColor_Injected, mr::Private);
}
