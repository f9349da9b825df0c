// The reflections texture into the emission buffer: as 2^-light when the buffer multiplies
// ("_SrcBlend" 2), else added as it is (OpenGL ES 2).
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
attribute highp vec4 in_POSITION0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ScreenParams;
uniform highp float _SrcBlend;
uniform highp sampler2D _CameraReflectionsTexture;
void main()
{
    highp vec3 reflection = texture2D(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
    gl_FragColor = _SrcBlend == 2.0 ? vec4(exp2(-reflection), 1.0) : vec4(reflection, 1.0);
}
#endif
