# The legacy deferred path's lights: each light adds its diffuse light to the light buffer from the
# normals/specular texture and the depth texture (a full-screen quad or the light's volume). Pass 0
# is for low-dynamic-range cameras, whose buffer starts white and holds 2^-light, so that lights
# add by multiplying; pass 1 for high-dynamic-range ones, whose buffer starts black and adds. A
# directional or spot light with a shadow map draws with its SHADOWS_DEPTH variant, a point light
# with its cube map with its SHADOWS_CUBE variant (OpenGL ES 3 and Metal; the OpenGL ES 2
# programs, without shadow samplers, draw such a light unshadowed).
shader Hidden/Internal-PrePassLighting
property _LightTexture0 2D "Cookie" white
property _LightTextureB0 2D "Attenuation" white
subshader
  pass
    zwrite off
    blend dstcolor zero
    program gles2 PrePassLightLDR100.glsl
    program gles3 PrePassLightLDR300.glsl
    program metal PrePassLightLDR.metal vert frag
    variant DIRECTIONAL
    variant POINT
    variant SPOT
    variant DIRECTIONAL SHADOWS_DEPTH
    variant SPOT SHADOWS_DEPTH
    variant POINT SHADOWS_CUBE
  pass
    zwrite off
    blend one one
    program gles2 PrePassLightHDR100.glsl
    program gles3 PrePassLightHDR300.glsl
    program metal PrePassLightHDR.metal vert frag
    variant DIRECTIONAL
    variant POINT
    variant SPOT
    variant DIRECTIONAL SHADOWS_DEPTH
    variant SPOT SHADOWS_DEPTH
    variant POINT SHADOWS_CUBE
