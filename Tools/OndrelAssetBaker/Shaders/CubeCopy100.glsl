// Copies one mip level of a cube texture into the face being drawn (OpenGL ES 2): the quad's
// texture coordinate is the cube direction of the face's pixel.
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
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
varying highp vec3 vs_TEXCOORD0;
void main()
{
    gl_FragColor = CUBE_LOD(_MainTex, vs_TEXCOORD0, _Level);
}
#endif
