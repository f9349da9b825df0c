# Copies a depth texture into a colour target (its depth in every channel): blits of depth sources.
shader Hidden/BlitCopyDepth
property _MainTex 2D "Texture" white
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 BlitCopyDepth100.glsl
    program gles3 BlitCopyDepth300.glsl
    program metal BlitCopyDepth.metal vert frag
