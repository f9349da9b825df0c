# Cross-fades two cube textures into a cube render texture, mip by mip.
shader Hidden/CubeBlend
property _TexA Cube "First" ""
property _TexB Cube "Second" ""
property _Level Float "Level" 0
property _value Float "Blend" 0.5
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 CubeBlend100.glsl
    program gles3 CubeBlend300.glsl
    program metal CubeBlend.metal vert frag
