# The default lit surface shader: "_MainTex" times "_Color", lit per vertex in the forward base
# pass (ambient, the main directional light and four vertex lights), the main light shadowed by
# its shadow map under SHADOWS_DEPTH (OpenGL ES 3 and Metal), and a shadow caster pass.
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
  pass SHADOWCASTER
    tag LightMode ShadowCaster
    program gles2 StandardShadowCaster100.glsl
    program gles3 StandardShadowCaster300.glsl
    program metal StandardShadowCaster.metal vert frag
