// RenderSettings: a scene's environment lighting (fog, ambient colours and probe, halo and flare
// strengths, the default spotlight cookie, the default reflection, the skybox and the sun). It
// keeps its stored form, derives the ambient probe renderers use, applies fog and the ambient
// values to the global shader state and hands the default reflection on. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Lighting/ReflectionProbes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"

class GfxDevice;
class Light;
class Material;
class Texture;
class Texture2D;

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

enum FogMode : int32_t
{
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};


class RenderSettings : public LevelGameManager
{
public:
    static constexpr int kClassVersion = 8;
    static constexpr int kManagerIndex = 25;

    explicit RenderSettings(MemLabelId label);
    ~RenderSettings() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(RenderSettings)

    // Everything: the per-light globals, the spot cookie, ambient probe, fog, halo texture, the
    // lights' halos and flares, the default reflection and the indirect specular colour.
    void Apply();
    // The per-camera built-in ambient values on the device.
    void SetupAmbient(GfxDevice& device) const;
    void UpdateAmbientProbe();
    void ApplyFog();
    void UpdateIndirectSpecularColor();

    void SetUseFog(bool fog);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color);
    void SetAmbientGroundColor(const ColorRGBAf& color);
    void SetAmbientMode(int mode);
    void SetAmbientIntensity(float intensity);

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetRenderingAmbientProbe() const { return m_RenderingAmbientProbe; }
    Texture* GetSpotCookie() const;
    Material* GetSkyboxMaterial() const;
    // The stored sun, else the light manager's main directional light.
    Light* GetSun() const;

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBAf m_SubtractiveShadowColor;
    SphericalHarmonicsL2 m_RenderingAmbientProbe;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = kFogExp2;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    int32_t m_SpotCookie = 0;
    int32_t m_HaloTexture = 0;
    int32_t m_SkyboxMaterial = 0;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    int32_t m_CustomReflection = 0;
    int32_t m_GeneratedSkyboxReflection = 0;
    int32_t m_Sun = 0;
    ColorRGBAf m_IndirectSpecularColor;
};

// The render settings of the active scene (manager slot 25), or null.
RenderSettings* GetRenderSettings();

// 1 − e^(−(distance·density)²).
float ComputeExpSquaredFogAmount(float distance, float density);
// The stored reflection resolution made a power of two in [16, 2048] (a tie rounds up).
int32_t RoundReflectionResolution(int32_t value);
