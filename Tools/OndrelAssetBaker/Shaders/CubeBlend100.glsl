// Cross-fades two cube textures into the face being drawn (OpenGL ES 2): _TexA towards _TexB by
// _value, both read at mip _Level.
#ifdef VERTEX
attribute highp vec4 in_POSITION0;
attribute highp vec4 in_TEXCOORD0;
uniform highp vec4 hlslcc_mtx4x4ondrel_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4ondrel_MatrixVP[4];
varying highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4ondrel_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ondrel_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4ondrel_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ondrel_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ondrel_MatrixVP[0] * world.x + hlslcc_mtx4x4ondrel_MatrixVP[1] * world.y +
        hlslcc_mtx4x4ondrel_MatrixVP[2] * world.z + hlslcc_mtx4x4ondrel_MatrixVP[3] * world.w;
    vs_TEXCOORD0 = in_TEXCOORD0.xyz;
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shader_texture_lod
#extension GL_EXT_shader_texture_lod : enable
#define CUBE_LOD(t, d, l) textureCubeLodEXT(t, d, l)
#else
// Without explicit levels the level is a bias over the one the pixel's footprint picks: exact for
// level 0, the only level a device without this extension renders into.
#define CUBE_LOD(t, d, l) textureCube(t, d, l)
#endif
precision mediump float;
uniform lowp samplerCube _TexA;
uniform lowp samplerCube _TexB;
uniform highp float _Level;
uniform highp float _value;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    gl_FragColor = mix(CUBE_LOD(_TexA, vs_TEXCOORD0, _Level), CUBE_LOD(_TexB, vs_TEXCOORD0, _Level), _value);
}
#endif
