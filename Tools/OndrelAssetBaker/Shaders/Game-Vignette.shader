# The vignette effect's prepass: corners darkened and blended with the blurred corners.
shader Hidden/Game/Vignette
property _MainTex 2D "Texture" white
property _VignetteTex 2D "Blurred corners" black
property _Intensity Float "Vignette strength" 0
property _Blur Float "Corner blur strength" 0
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameVignette100.glsl
    program gles3 GameVignette300.glsl
    program metal GameVignette.metal vert frag
