# The deferred path's reflections: pass 0 draws the default reflection or one probe's cubemap into
# the reflections texture (a full-screen quad or the probe's box), weighted by how far inside the
# probe's box, grown by its blend distance, each pixel lies; pass 1 adds the reflections texture
# into the emission buffer, as 2^-light for a low-dynamic-range camera ("_SrcBlend" 2).
shader Hidden/Internal-DeferredReflections
property _SrcBlend Float "Source blend" 1
property _DstBlend Float "Destination blend" 0
subshader
  pass
    zwrite off
    blend [_SrcBlend] [_DstBlend]
    program gles2 DeferredReflection100.glsl
    program gles3 DeferredReflection300.glsl
    program metal DeferredReflection.metal vert frag
  pass
    cull off
    ztest always
    zwrite off
    blend [_SrcBlend] [_DstBlend]
    program gles2 DeferredReflectionCombine100.glsl
    program gles3 DeferredReflectionCombine300.glsl
    program metal DeferredReflectionCombine.metal vert frag
