#version 300 es
#ifdef VERTEX
#ifndef ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE
    #define ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
uniform vec4 _Positions[ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE];
uniform vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
in highp vec4 in_POSITION0;
out highp float vs_CLIP;
void main()
{
    vec4 p = in_POSITION0 + _Positions[gl_InstanceID % ONDREL_RUNTIME_INSTANCING_ARRAY_SIZE];
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * p.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * p.y + hlslcc_mtx4x4ondrel_MatrixVP[3];
    // HLSLcc_ClipDistances_1
    vs_CLIP = p.x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(1.0);
}
#endif
