#version 300 es
// The shadow caster of the default lit surface: depth only, pushed away from the light by the
// light's depth bias and in along the normal by its normal bias (OpenGL ES 3).
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
    vec4 _WorldSpaceLightPos0;
    vec4 ondrel_LightShadowBias;
};
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    if (ondrel_LightShadowBias.z != 0.0)
    {
        highp vec3 n = normalize((hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_NORMAL0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_NORMAL0.y +
            hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_NORMAL0.z).xyz);
        highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w);
        highp float cosine = dot(n, toLight);
        world.xyz -= n * (ondrel_LightShadowBias.z * sqrt(max(0.0, 1.0 - cosine * cosine)));
    }
    highp vec4 clip = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    clip.z += ondrel_LightShadowBias.x * clip.w;
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(0.0);
}
#endif
