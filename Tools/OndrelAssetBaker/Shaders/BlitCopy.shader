# Copies a texture to the target: blits and image effects.
shader Hidden/BlitCopy
property _MainTex 2D "Texture" white
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 BlitCopy100.glsl
    program gles3 BlitCopy300.glsl
    program metal BlitCopy.metal vert frag
