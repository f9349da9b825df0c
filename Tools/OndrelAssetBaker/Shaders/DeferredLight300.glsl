#version 300 es
// One light over the G-buffer: the pixel's position from the depth texture along the ray to it,
// diffuse light by the pixel's normal and albedo, in the emission buffer's encoding (OpenGL ES 3).
// With SHADOWS_DEPTH the light is scaled by its shadow map, looked up through the world-to-shadow
// matrix of the pixel's position; with SHADOWS_CUBE a point light by its cube map, whose faces hold
// the depth of the nearest caster in the face's projection (range·1.01 far, the shadow near plane
// near), which the pixel's own depth along its major axis is compared with.
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 hlslcc_mtx4x4ondrel_WorldToCamera[4];
    float _LightAsQuad;
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    // The ray from the camera, with its depth positive: a quad carries its corners in its normals.
    highp vec3 view = (hlslcc_mtx4x4ondrel_WorldToCamera[0] * world.x + hlslcc_mtx4x4ondrel_WorldToCamera[1] * world.y +
        hlslcc_mtx4x4ondrel_WorldToCamera[2] * world.z + hlslcc_mtx4x4ondrel_WorldToCamera[3] * world.w).xyz;
    vs_TEXCOORD0 = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _ZBufferParams;
    vec4 _ScreenParams;
    vec4 hlslcc_mtx4x4ondrel_CameraToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_WorldToLight[4];
    vec4 _LightPos;
    vec4 _LightDir;
    vec4 _LightColor;
    float _SrcBlend;
#ifdef SHADOWS_DEPTH
    vec4 hlslcc_mtx4x4ondrel_WorldToShadow[16];
    vec4 _LightShadowData;
#endif
#ifdef SHADOWS_CUBE
    vec4 _LightPositionRange;
    vec4 _LightProjectionParams;
    vec4 _LightShadowData;
#endif
};
uniform highp sampler2D _CameraDepthTexture;
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCubeShadow _ShadowMapTexture;
#endif
uniform lowp sampler2D _CameraGBufferTexture0;
uniform lowp sampler2D _CameraGBufferTexture2;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = 1.0 / (_ZBufferParams.z * texture(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    highp vec3 ray = vs_TEXCOORD0;
    highp vec4 view = vec4(ray.xy * (depth / ray.z), depth, 1.0);
    highp vec3 world = (hlslcc_mtx4x4ondrel_CameraToWorld[0] * view.x + hlslcc_mtx4x4ondrel_CameraToWorld[1] * view.y +
        hlslcc_mtx4x4ondrel_CameraToWorld[2] * view.z + hlslcc_mtx4x4ondrel_CameraToWorld[3]).xyz;
    highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
#ifdef DIRECTIONAL
    highp vec3 toLight = -_LightDir.xyz;
    highp float attenuation = 1.0;
#else
    highp vec3 toLight = _LightPos.xyz - world;
    highp float falloff = max(0.0, 1.0 - dot(toLight, toLight) * _LightPos.w);
    highp float attenuation = falloff * falloff;
    toLight = normalize(toLight);
#endif
#ifdef SPOT
    highp vec4 cookie = hlslcc_mtx4x4ondrel_WorldToLight[0] * world.x + hlslcc_mtx4x4ondrel_WorldToLight[1] * world.y +
        hlslcc_mtx4x4ondrel_WorldToLight[2] * world.z + hlslcc_mtx4x4ondrel_WorldToLight[3];
    attenuation *= (cookie.w > 0.0 && length(cookie.xy / cookie.w - 0.5) < 0.5) ? 1.0 : 0.0;
#endif
#ifdef SHADOWS_DEPTH
    // Lit where the map's depth is at or behind the pixel; the shadow strength sets how dark.
    highp vec4 shadow = hlslcc_mtx4x4ondrel_WorldToShadow[0] * world.x + hlslcc_mtx4x4ondrel_WorldToShadow[1] * world.y +
        hlslcc_mtx4x4ondrel_WorldToShadow[2] * world.z + hlslcc_mtx4x4ondrel_WorldToShadow[3];
    attenuation *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, shadow.xyz / shadow.w));
#endif
#ifdef SHADOWS_CUBE
    // The face the vector from the light picks sees the pixel at the depth of its major axis.
    highp vec3 fromLight = world - _LightPositionRange.xyz;
    highp vec3 axes = abs(fromLight);
    highp float major = max(axes.x, max(axes.y, axes.z));
    highp float reference = -_LightProjectionParams.x + _LightProjectionParams.y / major;
    attenuation *= mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, vec4(fromLight, reference)));
#endif
    highp vec3 light = albedo * _LightColor.rgb * (max(0.0, dot(normal, toLight)) * attenuation);
    // Multiplied into a low-dynamic-range buffer as 2^-light; added to a high-dynamic-range one.
    SV_Target0 = _SrcBlend == 2.0 ? vec4(exp2(-light), 1.0) : vec4(light, 1.0);
}
#endif
