# The vignette effect's colour passes: 0 copies the source into the corner blur's half-size
# buffer, 1 is the basic (lateral) chromatic aberration, 2 the full one (lateral and axial).
shader Hidden/Game/Aberration
property _MainTex 2D "Texture" white
property _ChromaticAberration Float "Lateral shift" 0.2
property _AxialAberration Float "Axial shift" 0.5
property _BlurDistance Vector "Blur distance" -2.5 2.5 0 0
property _Luminance Float "Luminance" 4
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameAberrationCopy100.glsl
    program gles3 GameAberrationCopy300.glsl
    program metal GameAberrationCopy.metal vert frag
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameAberrationBasic100.glsl
    program gles3 GameAberrationBasic300.glsl
    program metal GameAberrationBasic.metal vert frag
  pass
    cull off
    zwrite off
    ztest always
    program gles2 GameAberrationFull100.glsl
    program gles3 GameAberrationFull300.glsl
    program metal GameAberrationFull.metal vert frag
