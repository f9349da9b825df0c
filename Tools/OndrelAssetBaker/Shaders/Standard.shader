# The default lit surface shader: "_MainTex" times "_Color", lit per vertex in the forward base
# pass (ambient, the main directional light and four vertex lights).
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
