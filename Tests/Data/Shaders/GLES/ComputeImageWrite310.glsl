#version 310 es
// Fills a 4 x 4 image with one colour.
layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D Result;
void main()
{
    imageStore(Result, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.0, 1.0));
}
