// The natives of OndrelEngine.RenderSettings' ambient properties: they read and write the active
// scene's render settings; without one, getters answer the defaults and setters do nothing.
// Colours pass by reference as four floats. Main thread.
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace RenderSettingsBindings
{
// Fetches the render settings afresh on each call and keeps no pointer between calls, so a change
// of active scene shows at the next one. Reads take the field directly, while writes go through
// the settings' own setter methods, so whatever else those do isn't bypassed. The colour getters
// share one template because they differ only in the field; the colour setters are separate
// because each calls a different method.
template <ColorRGBAf RenderSettings::*Field>
void GetAmbientColor(ColorRGBAf* out)
{
    if (out == nullptr)
        return;
    // Without settings, out still receives opaque black (0, 0, 0, 1), so the caller doesn't read
    // an unset colour.
    RenderSettings* settings = GetRenderSettings();
    *out = settings != nullptr ? settings->*Field : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void SetAmbientSkyColor(ColorRGBAf* value)
{
    // Both tests are needed: the scene may have no settings, and value is dereferenced in the
    // call. A null colour leaves the current one in place.
    if (RenderSettings* settings = GetRenderSettings(); settings != nullptr && value != nullptr)
        settings->SetAmbientSkyColor(*value);
}

void SetAmbientEquatorColor(ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettings(); settings != nullptr && value != nullptr)
        settings->SetAmbientEquatorColor(*value);
}

void SetAmbientGroundColor(ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettings(); settings != nullptr && value != nullptr)
        settings->SetAmbientGroundColor(*value);
}

int32_t GetAmbientMode()
{
    RenderSettings* settings = GetRenderSettings();
    // The fallback mode is 0, the same answer a scene whose stored mode is 0 would give.
    return settings != nullptr ? settings->m_AmbientMode : 0;
}

// The mode travels as a plain integer and isn't range-checked here; SetAmbientMode receives what
// the script sent.
void SetAmbientMode(int32_t mode)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientMode(mode);
}

float GetAmbientIntensity()
{
    RenderSettings* settings = GetRenderSettings();
    // The fallback is 1, not 0, so multiplying by it leaves a value unchanged.
    return settings != nullptr ? settings->m_AmbientIntensity : 1.0f;
}

void SetAmbientIntensity(float intensity)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientIntensity(intensity);
}
} // namespace RenderSettingsBindings

// The template argument alone picks the colour. The three fields share one type, so a mix-up with
// the registrations below would still compile and answer the wrong colour.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_get_ambientSkyColor_Injected,
    "OndrelEngine.RenderSettings::get_ambientSkyColor_Injected",
    &RenderSettingsBindings::GetAmbientColor<&RenderSettings::m_AmbientSkyColor>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_get_ambientEquatorColor_Injected,
    "OndrelEngine.RenderSettings::get_ambientEquatorColor_Injected",
    &RenderSettingsBindings::GetAmbientColor<&RenderSettings::m_AmbientEquatorColor>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_get_ambientGroundColor_Injected,
    "OndrelEngine.RenderSettings::get_ambientGroundColor_Injected",
    &RenderSettingsBindings::GetAmbientColor<&RenderSettings::m_AmbientGroundColor>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_set_ambientSkyColor_Injected,
    "OndrelEngine.RenderSettings::set_ambientSkyColor_Injected", &RenderSettingsBindings::SetAmbientSkyColor);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_set_ambientEquatorColor_Injected,
    "OndrelEngine.RenderSettings::set_ambientEquatorColor_Injected", &RenderSettingsBindings::SetAmbientEquatorColor);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_set_ambientGroundColor_Injected,
    "OndrelEngine.RenderSettings::set_ambientGroundColor_Injected", &RenderSettingsBindings::SetAmbientGroundColor);
// Mode and intensity pass by value, so these four names carry no _Injected suffix, unlike the
// colour ones that pass a pointer.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_get_ambientMode, "OndrelEngine.RenderSettings::get_ambientMode",
    &RenderSettingsBindings::GetAmbientMode);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_set_ambientMode, "OndrelEngine.RenderSettings::set_ambientMode",
    &RenderSettingsBindings::SetAmbientMode);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_get_ambientIntensity, "OndrelEngine.RenderSettings::get_ambientIntensity",
    &RenderSettingsBindings::GetAmbientIntensity);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderSettings_set_ambientIntensity, "OndrelEngine.RenderSettings::set_ambientIntensity",
    &RenderSettingsBindings::SetAmbientIntensity);
