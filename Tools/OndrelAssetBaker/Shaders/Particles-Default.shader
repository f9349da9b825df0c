# Particles: the texture times the particle's vertex colour and the material's tint, blended over
# what is behind; both faces drawn and no depth written, so that overlapping particles show
# through one another in the order the renderer sorted them.
shader Particles/Default
property _MainTex 2D "Particle Texture" white
property _Color Color "Tint" 1 1 1 1
subshader
  tag Queue Transparent
  tag IgnoreProjector True
  tag RenderType Transparent
  tag PreviewType Plane
  pass
    cull off
    zwrite off
    ztest lequal
    blend srcalpha oneminussrcalpha
    program gles2 ParticlesDefault100.glsl
    program gles3 ParticlesDefault300.glsl
    program metal ParticlesDefault.metal vert frag
