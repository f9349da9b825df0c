#version 300 es
// An additive light pass of the default lit surface: one point light per draw, lit per pixel by
// the light's colour over the squared distance in its own space (world to light scales by
// 1/range), faded to nothing at the range, added to what the base pass drew (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec4 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
out highp vec2 vs_TEXCOORD2;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = world.xyz;
    vs_TEXCOORD1 = (hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz;
    vs_TEXCOORD2 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _Color;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    vec4 hlslcc_mtx4x4ondrel_WorldToLight[4];
};
uniform lowp sampler2D _MainTex;
in highp vec3 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
in highp vec2 vs_TEXCOORD2;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - vs_TEXCOORD0;
    highp vec3 lightSpace = (hlslcc_mtx4x4ondrel_WorldToLight[0] * vs_TEXCOORD0.x + hlslcc_mtx4x4ondrel_WorldToLight[1] * vs_TEXCOORD0.y +
        hlslcc_mtx4x4ondrel_WorldToLight[2] * vs_TEXCOORD0.z + hlslcc_mtx4x4ondrel_WorldToLight[3]).xyz;
    highp float d2 = dot(lightSpace, lightSpace);
    highp float attenuation = d2 < 1.0 ? (1.0 - d2) / (1.0 + 25.0 * d2) : 0.0;
    highp float ndotl = max(0.0, dot(normalize(vs_TEXCOORD1), normalize(toLight)));
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD2) * _Color;
    SV_Target0 = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * attenuation), 0.0);
}
#endif
