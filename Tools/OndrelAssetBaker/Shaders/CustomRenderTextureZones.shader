# A custom render texture's update zones filled with a colour: the vertex program builds each
# zone's two triangles from the zone arrays the texture manager sets for each batch of up to 16
# zones (centres, sizes and rotations in degrees, in pixels or normalised by the parameters), so
# the update draws without vertex buffers, six vertices a zone.
shader Hidden/CustomRenderTextureZones
property _Color Color "Zone colour" 1 1 1 1
# Set by the texture manager for each update: the zone space and slice, and the texture's size.
property CustomRenderTextureParameters Vector "Zone space, slice" 0 0 0 0
property _CustomRenderTextureInfo Vector "Size and slice" 0 0 0 0
subshader
  pass
    cull off
    zwrite off
    ztest always
    program gles2 CustomRenderTextureZones100.glsl
    program gles3 CustomRenderTextureZones300.glsl
    program metal CustomRenderTextureZones.metal vert frag
