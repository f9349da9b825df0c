#version 300 es
// One reflection over the G-buffer: the probe's cubemap along the view ray reflected by the
// pixel's normal, times the pixel's specular colour, its alpha the weight inside the probe's box
// (OpenGL ES 3).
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
    vec4 _WorldSpaceCameraPos;
    vec4 hlslcc_mtx4x4ondrel_CameraToWorld[4];
    vec4 ondrel_SpecCube0_BoxMax;
    vec4 ondrel_SpecCube0_BoxMin;
    vec4 ondrel_SpecCube1_ProbePosition;
};
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform lowp sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube ondrel_SpecCube0;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = 1.0 / (_ZBufferParams.z * texture(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    highp vec3 ray = vs_TEXCOORD0;
    highp vec4 view = vec4(ray.xy * (depth / ray.z), depth, 1.0);
    highp vec3 world = (hlslcc_mtx4x4ondrel_CameraToWorld[0] * view.x + hlslcc_mtx4x4ondrel_CameraToWorld[1] * view.y +
        hlslcc_mtx4x4ondrel_CameraToWorld[2] * view.z + hlslcc_mtx4x4ondrel_CameraToWorld[3]).xyz;
    highp vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 direction = reflect(normalize(world - _WorldSpaceCameraPos.xyz), normal);
    // 1 inside the box, falling to 0 over the blend distance outside it.
    highp vec3 outside = max(max(ondrel_SpecCube0_BoxMin.xyz - world, world - ondrel_SpecCube0_BoxMax.xyz), vec3(0.0));
    highp float weight = clamp(1.0 - max(outside.x, max(outside.y, outside.z)) / ondrel_SpecCube1_ProbePosition.w, 0.0, 1.0);
    SV_Target0 = vec4(texture(ondrel_SpecCube0, direction).rgb * texture(_CameraGBufferTexture1, uv).rgb, weight);
}
#endif
