# The deferred shading path's screen passes: pass 0 adds one light to the emission buffer from the
# G-buffer and the depth texture (a full-screen quad or the light's volume); pass 1 copies the
# emission buffer into the camera target over the pixels the G-buffer wrote. A directional or spot
# light with a shadow map draws with its SHADOWS_DEPTH variant, a point light with its cube map with
# its SHADOWS_CUBE variant (OpenGL ES 3 and Metal; the OpenGL ES 2 program, without shadow
# samplers, draws such a light unshadowed). A camera in low
# dynamic range keeps the emission buffer as 2^-light, so that lights add by multiplying
# ("_SrcBlend" 2, "_DstBlend" 0) and the final pass decodes it.
shader Hidden/Internal-DeferredShading
property _LightTexture0 2D "Cookie" white
property _LightTextureB0 2D "Attenuation" white
property _SrcBlend Float "Source blend" 1
property _DstBlend Float "Destination blend" 1
subshader
  pass
    zwrite off
    blend [_SrcBlend] [_DstBlend]
    program gles2 DeferredLight100.glsl
    program gles3 DeferredLight300.glsl
    program metal DeferredLight.metal vert frag
    variant DIRECTIONAL
    variant POINT
    variant SPOT
    variant DIRECTIONAL SHADOWS_DEPTH
    variant SPOT SHADOWS_DEPTH
    variant POINT SHADOWS_CUBE
  pass
    cull off
    ztest always
    zwrite off
    stencil [_StencilNonBackground] [_StencilNonBackground] 0 equal keep keep keep
    program gles2 DeferredFinal100.glsl
    program gles3 DeferredFinal300.glsl
    program metal DeferredFinal.metal vert frag
