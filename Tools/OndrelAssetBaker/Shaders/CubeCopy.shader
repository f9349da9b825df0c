# Copies a mip level of a cube texture into a face of a cube render texture: cubemap rendering and
# the reflection convolution.
shader Hidden/CubeCopy
property _MainTex Cube "Source" ""
property _Level Float "Source level" 0
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 CubeCopy100.glsl
    program gles3 CubeCopy300.glsl
    program metal CubeCopy.metal vert frag
