# One direction of the vignette effect's corner blur: five taps along the offsets vector.
shader Hidden/Game/CornerBlur
property _MainTex 2D "Texture" white
property _Offsets Vector "Offsets" 0 0 0 0
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameCornerBlur100.glsl
    program gles3 GameCornerBlur300.glsl
    program metal GameCornerBlur.metal vert frag
