#version 310 es
// Writes i * 2 into element i of the output buffer.
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Output
{
    int values[];
};
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = int(i) * 2;
}
