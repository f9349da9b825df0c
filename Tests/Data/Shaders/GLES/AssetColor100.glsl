// A quad given in clip space, coloured by _Color (OpenGL ES 2).
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Color;
void main()
{
    gl_FragColor = _Color;
}
#endif
