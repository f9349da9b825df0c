// One reflection over the G-buffer: the probe's cubemap along the view ray reflected by the
// pixel's normal, times the pixel's specular colour, its alpha the weight inside the probe's box
// (OpenGL ES 2).
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_WorldToCamera[4];
uniform highp float _LightAsQuad;
attribute highp vec4 in_POSITION0;
attribute highp vec3 in_NORMAL0;
varying highp vec3 vs_TEXCOORD0;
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
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _WorldSpaceCameraPos;
uniform highp vec4 hlslcc_mtx4x4ondrel_CameraToWorld[4];
uniform highp vec4 ondrel_SpecCube0_BoxMax;
uniform highp vec4 ondrel_SpecCube0_BoxMin;
uniform highp vec4 ondrel_SpecCube1_ProbePosition;
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform lowp sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube ondrel_SpecCube0;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp float depth = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    highp vec3 ray = vs_TEXCOORD0;
    highp vec4 view = vec4(ray.xy * (depth / ray.z), depth, 1.0);
    highp vec3 world = (hlslcc_mtx4x4ondrel_CameraToWorld[0] * view.x + hlslcc_mtx4x4ondrel_CameraToWorld[1] * view.y +
        hlslcc_mtx4x4ondrel_CameraToWorld[2] * view.z + hlslcc_mtx4x4ondrel_CameraToWorld[3]).xyz;
    highp vec3 normal = normalize(texture2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 direction = reflect(normalize(world - _WorldSpaceCameraPos.xyz), normal);
    // 1 inside the box, falling to 0 over the blend distance outside it.
    highp vec3 outside = max(max(ondrel_SpecCube0_BoxMin.xyz - world, world - ondrel_SpecCube0_BoxMax.xyz), vec3(0.0));
    highp float weight = clamp(1.0 - max(outside.x, max(outside.y, outside.z)) / ondrel_SpecCube1_ProbePosition.w, 0.0, 1.0);
    gl_FragColor = vec4(textureCube(ondrel_SpecCube0, direction).rgb * texture2D(_CameraGBufferTexture1, uv).rgb, weight);
}
#endif
