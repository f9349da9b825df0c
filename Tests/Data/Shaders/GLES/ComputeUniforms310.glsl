#version 310 es
// Loose uniforms, a uniform block and a sampler, combined into one output value.
layout(local_size_x = 1) in;
uniform vec4 Values[2];
layout(std140, binding = 1) uniform Settings
{
    vec4 Scale;
};
uniform highp sampler2D Source;
layout(std430, binding = 0) buffer Output
{
    vec4 results[];
};
void main()
{
    results[0] = Values[0] + Values[1] * Scale + texture(Source, vec2(0.5));
}
