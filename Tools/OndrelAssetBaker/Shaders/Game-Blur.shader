# The blur effect's four-tap average: its downsample and cone passes draw with it through the
# multi-tap blit, one texture coordinate per tap.
shader Hidden/Game/Blur
property _MainTex 2D "Texture" white
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameBlur100.glsl
    program gles3 GameBlur300.glsl
    program metal GameBlur.metal vert frag
