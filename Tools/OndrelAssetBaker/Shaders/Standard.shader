# The default lit surface shader: "_MainTex" times "_Color", lit per vertex in the forward base
# pass (ambient, the main directional light and four vertex lights), the main light shadowed by
# its shadow map under SHADOWS_DEPTH or the screen-space shadow mask under SHADOWS_SCREEN (OpenGL
# ES 3 and Metal); the G-buffer pass of the deferred path, the normals and final passes of the
# legacy deferred path, and a shadow caster pass.
shader Standard
property _Color Color "Color" 1 1 1 1
property _MainTex 2D "Albedo" white
subshader
  lod 300
  tag RenderType Opaque
  pass FORWARD
    tag LightMode ForwardBase
    program gles2 Standard100.glsl
    program gles3 Standard300.glsl
    program metal Standard.metal vert frag
    variant
    variant SHADOWS_DEPTH
    variant SHADOWS_SCREEN
  pass DEFERRED
    tag LightMode Deferred
    program gles2 StandardDeferred100.glsl
    program gles3 StandardDeferred300.glsl
    program metal StandardDeferred.metal vert frag
  pass PREPASS
    tag LightMode PrePassBase
    program gles2 StandardPrePassBase100.glsl
    program gles3 StandardPrePassBase300.glsl
    program metal StandardPrePassBase.metal vert frag
  pass PREPASS
    tag LightMode PrePassFinal
    program gles2 StandardPrePassFinal100.glsl
    program gles3 StandardPrePassFinal300.glsl
    program metal StandardPrePassFinal.metal vert frag
  pass SHADOWCASTER
    tag LightMode ShadowCaster
    program gles2 StandardShadowCaster100.glsl
    program gles3 StandardShadowCaster300.glsl
    program metal StandardShadowCaster.metal vert frag
