# Blurs a mip level of a cube texture into the next level: the reflection convolution's chain.
shader Hidden/CubeBlur
property _MainTex Cube "Source" ""
property _Texel Float "Source texel size" 0
property _Level Float "Source level" 0
property _Scale Float "Scale" 1
property _Radius Float "Radius in texels" 3
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 CubeBlur100.glsl
    program gles3 CubeBlur300.glsl
    program metal CubeBlur.metal vert frag
