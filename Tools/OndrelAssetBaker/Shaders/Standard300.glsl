#version 300 es
// The default lit surface: the texture times the colour, lit per vertex by the ambient
// spherical harmonics, the main directional light and four vertex lights (OpenGL ES 3). With
// SHADOWS_DEPTH the main light's term is kept apart and scaled per pixel by its shadow map; with
// SHADOWS_SCREEN by the screen-space shadow mask at the pixel.
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    vec4 ondrel_SHAr;
    vec4 ondrel_SHAg;
    vec4 ondrel_SHAb;
    vec4 ondrel_SHBr;
    vec4 ondrel_SHBg;
    vec4 ondrel_SHBb;
    vec4 ondrel_SHC;
    vec4 ondrel_4LightPosX0;
    vec4 ondrel_4LightPosY0;
    vec4 ondrel_4LightPosZ0;
    vec4 ondrel_4LightAtten0;
    vec4 ondrel_LightColor[8];
#ifdef SHADOWS_DEPTH
    vec4 hlslcc_mtx4x4ondrel_WorldToShadow[16];
#endif
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec4 in_TEXCOORD0;
out mediump vec3 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
#ifdef SHADOWS_DEPTH
out mediump vec3 vs_COLOR1;
out highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
out mediump vec3 vs_COLOR1;
#endif
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    highp vec3 n = normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz);
    // Ambient from the nine spherical-harmonics coefficients.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 light = vec3(dot(ondrel_SHAr, n1), dot(ondrel_SHAg, n1), dot(ondrel_SHAb, n1));
    highp vec4 q = n.xyzz * n.yzzx;
    light += vec3(dot(ondrel_SHBr, q), dot(ondrel_SHBg, q), dot(ondrel_SHBb, q));
    light += ondrel_SHC.rgb * (n.x * n.x - n.y * n.y);
    light = max(light, vec3(0.0));
    // The main directional light.
#ifdef SHADOWS_DEPTH
    vs_COLOR1 = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
    vs_TEXCOORD1 = hlslcc_mtx4x4ondrel_WorldToShadow[0] * world.x + hlslcc_mtx4x4ondrel_WorldToShadow[1] * world.y +
        hlslcc_mtx4x4ondrel_WorldToShadow[2] * world.z + hlslcc_mtx4x4ondrel_WorldToShadow[3] * world.w;
#else
#ifdef SHADOWS_SCREEN
    vs_COLOR1 = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
#else
    light += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));
#endif
#endif
    // Four vertex lights.
    highp vec4 toX = ondrel_4LightPosX0 - world.x;
    highp vec4 toY = ondrel_4LightPosY0 - world.y;
    highp vec4 toZ = ondrel_4LightPosZ0 - world.z;
    highp vec4 lengthSq = max(toX * toX + toY * toY + toZ * toZ, vec4(1e-6));
    highp vec4 ndotl = max(vec4(0.0), (toX * n.x + toY * n.y + toZ * n.z) * inversesqrt(lengthSq));
    highp vec4 diffuse = ndotl / (1.0 + lengthSq * ondrel_4LightAtten0);
    light += ondrel_LightColor[0].rgb * diffuse.x + ondrel_LightColor[1].rgb * diffuse.y + ondrel_LightColor[2].rgb * diffuse.z +
        ondrel_LightColor[3].rgb * diffuse.w;
    vs_COLOR0 = light;
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(std140) uniform FGlobals {
    vec4 _Color;
#ifdef SHADOWS_DEPTH
    vec4 _LightShadowData;
#endif
#ifdef SHADOWS_SCREEN
    vec4 _ScreenParams;
#endif
};
uniform lowp sampler2D _MainTex;
in mediump vec3 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
#ifdef SHADOWS_DEPTH
uniform highp sampler2DShadow _ShadowMapTexture;
in mediump vec3 vs_COLOR1;
in highp vec4 vs_TEXCOORD1;
#endif
#ifdef SHADOWS_SCREEN
uniform mediump sampler2D _ShadowMapTexture;
in mediump vec3 vs_COLOR1;
#endif
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
#ifdef SHADOWS_DEPTH
    // Lit where the map's depth is at or behind the pixel; the shadow strength sets how dark.
    highp float lit = texture(_ShadowMapTexture, vs_TEXCOORD1.xyz / vs_TEXCOORD1.w);
    mediump vec3 light = vs_COLOR0 + vs_COLOR1 * mix(_LightShadowData.x, 1.0, lit);
    SV_Target0 = vec4(albedo.rgb * light, albedo.a);
#else
#ifdef SHADOWS_SCREEN
    // The mask holds the light's whole shadow term, its strength and fade included.
    mediump float lit = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    SV_Target0 = vec4(albedo.rgb * (vs_COLOR0 + vs_COLOR1 * lit), albedo.a);
#else
    SV_Target0 = vec4(albedo.rgb * vs_COLOR0, albedo.a);
#endif
#endif
}
#endif
