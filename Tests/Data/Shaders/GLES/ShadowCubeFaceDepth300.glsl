#version 300 es
// A full-frame triangle that shows one face of a cube depth map, texel for pixel: the stored
// depth d packed as red = floor(255 d) / 255 and green = fract(255 d). "_Reference".x is the
// face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z), "_Reference".y the face's size in texels.
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform FGlobals {
    vec4 _Reference;
};
uniform highp samplerCube _ShadowMapTexture;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    vec2 st = gl_FragCoord.xy / _Reference.y * 2.0 - 1.0;
    int face = int(_Reference.x + 0.5);
    vec3 direction;
    if (face == 0)
        direction = vec3(1.0, -st.y, -st.x);
    else if (face == 1)
        direction = vec3(-1.0, -st.y, st.x);
    else if (face == 2)
        direction = vec3(st.x, 1.0, st.y);
    else if (face == 3)
        direction = vec3(st.x, -1.0, -st.y);
    else if (face == 4)
        direction = vec3(st.x, -st.y, 1.0);
    else
        direction = vec3(-st.x, -st.y, -1.0);
    float d = texture(_ShadowMapTexture, direction).r * 255.0;
    SV_Target0 = vec4(floor(d) / 255.0, fract(d), 0.0, 1.0);
}
#endif
