// Screen-space shadow collection of a directional light: the full-screen draw of the built-in
// collection material into the screen-sized mask the lit pass samples, the subshader its
// "ShadowmapFilter" tag picks, the per-corner view rays the pass reconstructs positions from, and
// the keywords of the collection pass and of the lit pass. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Shadows/ShadowMaps.h"

class Camera;
class Material;
struct ShaderPassContext;
class RenderBufferManager;
class RenderTexture;
class Shader;

// The name of the screen-sized mask texture.
inline constexpr const char* kScreenSpaceShadowMapName = "Screenspace ShadowMap";

// Collects the directional light's cascaded `shadowMap` into a pooled screen-sized mask named
// "Screenspace ShadowMap" (1 lit, 1 - strength in shadow) from the camera's depth texture, with
// the light's command buffers at events 2 and 3, and leaves the lit-pass keywords set. The
// cascade parameters the collection reads must be loaded first. The map goes back to the pool
// here unless the camera renders stereo. Null when collection is disabled in the graphics
// settings (logged) or no mask can be made: the light is then drawn without shadows.
RenderTexture* ScreenSpaceShadows(Camera& camera, RenderTexture* shadowMap, const SharedLightData* light, int shadowType,
    int shadowProjection, ShaderPassContext& passContext, uint32_t renderFlags);

// The collection material (built-in shader slot 3), or null after logging "Screenspace cascaded
// shadow map support is disabled in graphics settings" when the slot's mode is 0 or it has no
// material. In that case the shadow map goes back to `pool` unless the camera renders stereo.
Material* GetScreenSpaceShadowMaterial(RenderTexture* shadowMap, bool stereo, RenderBufferManager& pool);
// Drops the process-wide collection material (the lighting module's cleanup).
void CleanupScreenSpaceShadowMaterial();

// The "ShadowmapFilter" values to look for, in order (null when none applies): soft with the
// inverse projection forced "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS" then "PCF_SOFT"; soft "PCF_SOFT";
// hard with the inverse projection "HardShadow_FORCE_INV_PROJECTION_IN_PS"; hard nothing.
void GetScreenSpaceShadowFilterTags(bool soft, bool forceInverseProjection, const char* outTags[2]);
// The subshader of the collection shader for the filter; 0 when no tagged one exists.
int ChooseScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool forceInverseProjection);
// Whether the soft filter is used (build, light, quality and device all allow it).
bool ScreenSpaceSoftFilter(const ShadowSettingsSnapshot& settings, int shadowType, const ShadowDeviceCaps& caps);
// A custom projection whose bottom row is not (0, 0, 0, 1) needs the inverse projection per pixel.
bool ScreenSpaceForcesInverseProjection(bool customProjection, const Matrix4x4f& projection);

// Corner rays in the order viewport (0, 0), (1, 0), (1, 1), (0, 1), camera space with +z forward
// and z the far distance.
// No stereo: the far-plane points under the viewport corners of the camera.
void ComputeMonoShadowRays(const Matrix4x4f& cameraToWorld, const Matrix4x4f& projection, float farDistance, Vector3f out[4]);
// Stereo with the implicit projection: (±aspect t, ±t, far), t = far tan(fov / 2).
void ComputeStereoImplicitShadowRays(float fieldOfView, float aspect, float farDistance, Vector3f out[4]);
// Stereo with the eye's own projection: clip corners at depth 0.95 unprojected, scaled to far.
void ComputeStereoCustomShadowRays(const Matrix4x4f& eyeProjection, float farDistance, Vector3f out[4]);

// The collection pass: keywords 5–9 cleared, "SHADOWS_SPLIT_SPHERES" for stable fit of a shadowed
// light, "SHADOWS_DEPTH".
void SetScreenSpaceCollectKeywords(ShaderKeywordSet& keywords, int shadowType, int shadowProjection);
// The lit pass: "SHADOWS_SOFT" by the light's shadow type alone, "SHADOWS_SPLIT_SPHERES" as above,
// "SHADOWS_DEPTH" and "SHADOWS_CUBE" cleared, "SHADOWS_SCREEN" set.
void SetScreenSpaceLitKeywords(ShaderKeywordSet& keywords, int shadowType, int shadowProjection);
