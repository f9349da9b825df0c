#version 300 es
// The default lit surface in the legacy deferred path's final pass: the texture times the colour,
// lit by the light buffer (2^-light, decoded) and the ambient spherical harmonics (OpenGL ES 3).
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
out mediump vec3 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec4 n1 = vec4(normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz), 1.0);
    vs_COLOR0 = max(vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1)), vec3(0.0));
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _Color;
    vec4 _ScreenParams;
};
uniform lowp sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
in mediump vec3 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec3 light = -log2(max(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, vec3(1.0 / 1024.0)));
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    SV_Target0 = vec4(albedo.rgb * (light + vs_COLOR0), albedo.a);
}
#endif
