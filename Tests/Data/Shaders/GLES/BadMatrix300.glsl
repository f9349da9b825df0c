#version 300 es
#ifdef VERTEX
uniform vec4 hlslcc_mtx4x5_Odd[5];
uniform vec4 _Plain;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0 + hlslcc_mtx4x5_Odd[4] + _Plain;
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
