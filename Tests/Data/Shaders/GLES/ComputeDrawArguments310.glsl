#version 310 es
// Writes the indirect arguments of one 6-vertex draw: the array form at word 0 (count,
// instances, first, reserved), the element form at word 4 (count, instances, first index,
// base vertex, reserved).
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Arguments
{
    uint words[];
};
void main()
{
    words[0] = 6u;
    words[1] = 1u;
    words[2] = 0u;
    words[3] = 0u;
    words[4] = 6u;
    words[5] = 1u;
    words[6] = 0u;
    words[7] = 0u;
    words[8] = 0u;
}
