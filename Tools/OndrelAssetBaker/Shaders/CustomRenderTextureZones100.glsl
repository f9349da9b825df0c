// A custom render texture's update zones filled with _Color (OpenGL ES 2). OpenGL ES 2 vertex
// programs have no vertex index, so a draw without vertex buffers cannot build the zones here:
// the texture manager does not draw zones on an OpenGL ES 2 device (it reports that once), and
// this form only fills geometry whose positions are given in clip space.
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
void main()
{
    gl_FragColor = _Color;
}
#endif
