#version 310 es
// Counts its invocations in an atomic counter.
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint Counter;
void main()
{
    atomicCounterIncrement(Counter);
}
