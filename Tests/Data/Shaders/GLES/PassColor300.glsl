#version 300 es
// A triangle covering the target, coloured by _Color from the VGlobals block.
#ifdef VERTEX
layout(std140) uniform VGlobals {
    vec4 _Color;
};
out mediump vec4 vs_COLOR0;
void main()
{
    // Vertices (-1, -1), (3, -1), (-1, 3).
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    vs_COLOR0 = _Color;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
