# The six-sided sky: one pass per cube face, each drawing its face texture tinted by "_Tint";
# the sky is drawn behind everything, so it neither culls nor writes depth.
shader "Skybox/6 Sided"
property _Tint Color "Tint Color" 1 1 1 1
property _FrontTex 2D "Front [+Z]" gray
property _BackTex 2D "Back [-Z]" gray
property _LeftTex 2D "Left [+X]" gray
property _RightTex 2D "Right [-X]" gray
property _UpTex 2D "Up [+Y]" gray
property _DownTex 2D "Down [-Y]" gray
subshader
  tag Queue Background
  tag RenderType Background
  tag PreviewType Skybox
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedFront100.glsl
    program gles3 Skybox6SidedFront300.glsl
    program metal Skybox6Sided.metal vert fragFront
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedBack100.glsl
    program gles3 Skybox6SidedBack300.glsl
    program metal Skybox6Sided.metal vert fragBack
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedLeft100.glsl
    program gles3 Skybox6SidedLeft300.glsl
    program metal Skybox6Sided.metal vert fragLeft
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedRight100.glsl
    program gles3 Skybox6SidedRight300.glsl
    program metal Skybox6Sided.metal vert fragRight
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedUp100.glsl
    program gles3 Skybox6SidedUp300.glsl
    program metal Skybox6Sided.metal vert fragUp
  pass
    cull off
    zwrite off
    program gles2 Skybox6SidedDown100.glsl
    program gles3 Skybox6SidedDown300.glsl
    program metal Skybox6Sided.metal vert fragDown
