#version 300 es
// The receiver of the screen-space path: lit by the light's direction, its shadow term read from
// the screen-space mask at the pixel (the mask's size is the frame's, "_Reference".xy).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _WorldSpaceLightPos0;
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out mediump float vs_TEXCOORD1;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD1 = max(0.0, dot(normalize(in_NORMAL0), _WorldSpaceLightPos0.xyz));
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _ShadowMapTexture;
layout(location = 0) out mediump vec4 SV_Target0;
in mediump float vs_TEXCOORD1;
void main()
{
    mediump float lit = texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;
    SV_Target0 = vec4(vec3(0.15) + vec3(0.8, 0.75, 0.7) * vs_TEXCOORD1 * lit, 1.0);
}
#endif
