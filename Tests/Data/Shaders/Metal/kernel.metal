#include <metal_stdlib>
using namespace metal;

kernel void fill(device float* values [[buffer(0)]], uint id [[thread_position_in_grid]])
{
    values[id] = float(id);
}
