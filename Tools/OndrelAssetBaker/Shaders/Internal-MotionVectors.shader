# Screen-space motion into the camera's motion-vectors texture, in viewport units per frame:
# pass 0 an object's own motion from its previous world matrix and the previous view-projection;
# pass 1 the camera's motion alone, from the depth texture; pass 2 the same into a texture with its
# own depth buffer, whose depth it fills from the depth texture so that pass 0 still tests against
# the scene.
shader Hidden/Internal-MotionVectors
subshader
  pass MOTIONVECTORS
    tag LightMode MotionVectors
    ztest lequal
    zwrite off
    program gles2 MotionVectorsObject100.glsl
    program gles3 MotionVectorsObject300.glsl
    program metal MotionVectorsObject.metal vert frag
  pass
    cull off
    ztest always
    zwrite off
    program gles2 MotionVectorsCamera100.glsl
    program gles3 MotionVectorsCamera300.glsl
    program metal MotionVectorsCamera.metal vert frag
  pass
    cull off
    ztest always
    zwrite on
    program gles2 MotionVectorsCamera100.glsl
    program gles3 MotionVectorsCamera300.glsl
    program metal MotionVectorsCamera.metal vert frag
