#version 300 es
// The default lit surface into the G-buffer: albedo and occlusion, specular colour and
// smoothness, the world normal, and the ambient light from the spherical harmonics as the
// emission buffer's start (2^-light, the low-dynamic-range encoding the light passes multiply
// into) (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 ondrel_SHAr;
    vec4 ondrel_SHAg;
    vec4 ondrel_SHAb;
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec4 in_TEXCOORD0;
out highp vec3 vs_NORMAL0;
out mediump vec3 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec3 n = normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz);
    highp vec4 n1 = vec4(n, 1.0);
    vs_NORMAL0 = n;
    vs_COLOR0 = max(vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1)), vec3(0.0));
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    vec4 _Color;
};
uniform lowp sampler2D _MainTex;
in highp vec3 vs_NORMAL0;
in mediump vec3 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
layout(location = 1) out mediump vec4 SV_Target1;
layout(location = 2) out mediump vec4 SV_Target2;
layout(location = 3) out mediump vec4 SV_Target3;
void main()
{
    mediump vec3 albedo = (texture(_MainTex, vs_TEXCOORD0) * _Color).rgb;
    SV_Target0 = vec4(albedo, 1.0);
    SV_Target1 = vec4(0.04, 0.04, 0.04, 0.0);
    SV_Target2 = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 1.0);
    SV_Target3 = vec4(exp2(-albedo * vs_COLOR0), 1.0);
}
#endif
