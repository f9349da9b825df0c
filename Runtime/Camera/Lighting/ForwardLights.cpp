#include "Runtime/Camera/Lighting/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"

float LightAttenuationCurve(float x)
{
    // The constants are one float step above 0.64 and -0.36, as the attenuation texture has them.
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x < 0.64000005f)
        return a;
    if (x <= 1.0f)
        return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
    return 0.0f;
}

void LightAttenuationFactor4(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (25.0f / squaredRanges[i] * squaredDistances[i] + 1.0f);
}

float GetRenderModeImportanceBias(int renderMode)
{
    return renderMode == kLightRenderModeImportant ? 1000.0f : renderMode == kLightRenderModeNotImportant ? -1000.0f : 0.0f;
}

void AddLightToSH(const Vector3f& rendererCenter, const Vector3f& rendererExtents, const ActiveLight& light,
    SphericalHarmonicsL2& sh, float weight)
{
    const SharedLightData& d = *light.light;
    ColorRGBAf colour = d.m_FinalColor;
    Vector3f direction;
    if (light.type == kLightDirectional)
        direction = -d.m_LocalToWorld.GetAxisZ();
    else
    {
        const Vector3f toLight = light.position - rendererCenter;
        const float d2 = SqrMagnitude(toLight);
        direction = d2 > 1e-30f ? toLight / std::sqrt(d2) : Vector3f(0.0f, 0.0f, 0.0f);
        const float b2 = SqrMagnitude(rendererExtents);
        const float r = light.type == kLightArea ? d.m_AreaRange : d.m_Range;
        const float r2 = r * r;
        float atten = 1.0f / (25.0f / r2 * std::max(d2, b2) + 1.0f);
        if (r2 < b2)
            atten *= r2 / b2;
        colour = ColorRGBAf(colour.r * atten, colour.g * atten, colour.b * atten, colour.a * atten);
    }
    sh.AddDirectionalLight(direction, ColorRGBAf(colour.r * weight, colour.g * weight, colour.b * weight, colour.a * weight));
}

namespace
{
float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}
} // namespace

size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const LightListEntry* inputList, int inputCount,
    const ActiveLights& lights, const ForwardLightsRenderer& renderer, bool excludeOffScreen, const ForwardLightsSettings& settings)
{
    const bool vertexLit = (settings.flags & kForwardVertexLitMode) != 0;
    dynamic_array<LightListEntry> list(kMemTempAlloc);
    for (int i = 0; i < inputCount; ++i)
    {
        if (!vertexLit && excludeOffScreen && lights.m_Lights[inputList[i].activeLightIndex].offScreen)
            continue;
        list.push_back(inputList[i]);
    }
    const int count = static_cast<int>(list.size());
    auto lightAt = [&](int position) { return &lights.m_Lights[list[position].activeLightIndex]; };

    ForwardLightsBlock block;
    block.probeMode = (settings.flags >> 2) & 7u;
    dynamic_array<const ActiveLight*> additional(kMemTempAlloc), vertex(kMemTempAlloc);
    if (vertexLit)
    {
        block.sh.SetZero();
        for (int i = 0; i < std::min(count, 8); ++i)
            vertex.push_back(lightAt(i));
    }
    else
    {
        const ActiveLight* first = lights.m_Lights.empty() ? nullptr : &lights.m_Lights[0];
        if (lights.m_HasMainLight && first != nullptr && (first->cullingMask & (1u << renderer.layer)) != 0 && !first->hasCookie)
            block.mainLight = first;
        block.sh = settings.ambientSH;
        const bool dropRest = (settings.flags & kForwardDropNonPixelLights) != 0;
        int boundary = -1;
        if ((settings.flags & kForwardOnlyMainLight) == 0)
        {
            for (int pos = 0; pos < count; ++pos)
            {
                const ActiveLight* light = lightAt(pos);
                if (block.mainLight == first && first != nullptr && list[pos].activeLightIndex == 0)
                    continue;
                if (block.mainLight == nullptr && light->renderMode != kLightRenderModeNotImportant &&
                    light->type == kLightDirectional && !light->hasCookie)
                    block.mainLight = light;
                else if ((light->renderMode == kLightRenderModeImportant ||
                             (light->renderMode != kLightRenderModeNotImportant &&
                                 static_cast<int>(additional.size()) < settings.pixelLightCount)) &&
                    (settings.flags & kForwardNoPixelLights) == 0)
                {
                    additional.push_back(light);
                    if (static_cast<int>(additional.size()) == settings.pixelLightCount && light->renderMode != kLightRenderModeImportant)
                        boundary = pos;
                }
                else if (!dropRest)
                {
                    if (light->type == kLightDirectional || vertex.size() >= 4)
                        AddLightToSH(renderer.center, renderer.extents, *light, block.sh, 1.0f);
                    else
                        vertex.push_back(light);
                }
            }
            // The hand-over at the budget.
            int vertexBefore = static_cast<int>(vertex.size());
            bool foundFull = false;
            if (boundary >= 1 && boundary + 1 < count)
            {
                const float diff = list[boundary - 1].importance - list[boundary + 1].importance;
                if (diff < 1000.0f)
                {
                    const float blend = Clamp01((list[boundary].importance - list[boundary + 1].importance) / (diff + 0.001f));
                    block.lastAdditionalBlend = blend;
                    if (!dropRest)
                    {
                        const ActiveLight* last = additional.back();
                        if (last->type == kLightDirectional)
                            AddLightToSH(renderer.center, renderer.extents, *last, block.sh, 1.0f - blend);
                        else
                        {
                            foundFull = vertex.size() >= 4;
                            vertex.insert(vertex.begin(), last);
                            if (vertex.size() > 4)
                                vertex.resize_uninitialized(4);
                        }
                    }
                }
            }
            if (!vertex.empty())
            {
                block.lastVertexBlend = 1.0f;
                const int k = static_cast<int>(additional.size()) + vertexBefore - 1 - (foundFull ? 1 : 0);
                if (k >= 1 && k + 1 < count)
                {
                    const float diff = list[k - 1].importance - list[k + 1].importance;
                    if (diff < 1000.0f)
                        block.lastVertexBlend = Clamp01((list[k].importance - list[k + 1].importance) / (diff + 0.001f));
                }
            }
        }
    }
    block.additionalLightCount = static_cast<int32_t>(additional.size());
    block.vertexLightCount = static_cast<int32_t>(vertex.size());

    // Header, pointers, occlusion (1: not computed), padded so the next block stays aligned.
    const size_t lightCount = additional.size() + vertex.size();
    const size_t bytes = sizeof(ForwardLightsBlock) + lightCount * (sizeof(const ActiveLight*) + sizeof(float));
    const size_t padded = (bytes + 15) & ~size_t{15};
    const size_t offset = buffer.size();
    buffer.resize_initialized(offset + padded, 0);
    uint8_t* at = buffer.data() + offset;
    std::memcpy(at, &block, sizeof(block));
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(at + sizeof(ForwardLightsBlock));
    for (size_t i = 0; i < additional.size(); ++i)
        pointers[i] = additional[i];
    for (size_t i = 0; i < vertex.size(); ++i)
        pointers[additional.size() + i] = vertex[i];
    float* occlusion = reinterpret_cast<float*>(pointers + lightCount);
    for (size_t i = 0; i < lightCount; ++i)
        occlusion[i] = 1.0f;
    return offset;
}

namespace
{
void SetVertexLightVector(GfxDevice& device, const char* base, int i, const Vector4f& v)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%s%d", base, i);
    int index = -1;
    if (!FindBuiltinVectorParam(name, index))
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{v.x, v.y, v.z, v.w};
    device.GetBuiltinParamValues().SetChanged(true);
}

Vector3f MultiplyVector3(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
        m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

Vector3f MultiplyPoint3(const Matrix4x4f& m, const Vector3f& v)
{
    return MultiplyVector3(m, v) + Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}
} // namespace

void SetupVertexLights(GfxDevice& device, const Matrix4x4f& view, int count, const ShaderLightData* lights)
{
    count = std::min(std::max(count, 0), 8);
    for (int i = 0; i < 8; ++i)
    {
        if (i >= count)
        {
            SetVertexLightVector(device, "ondrel_LightColor", i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            continue;
        }
        const ShaderLightData& l = lights[i];
        SetVertexLightVector(device, "ondrel_LightColor", i, Vector4f(l.color.r, l.color.g, l.color.b, l.color.a));
        const Vector3f p(l.position.x, l.position.y, l.position.z);
        if (l.type == kLightDirectional)
        {
            const Vector3f v = -MultiplyVector3(view, p);
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(v.x, v.y, v.z, 0.0f));
        }
        else
        {
            const Vector3f v = MultiplyPoint3(view, p);
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(v.x, v.y, v.z, 1.0f));
        }
        const float range2 = l.range * l.range;
        if (l.type == kLightSpot)
        {
            const Vector3f s = -MultiplyVector3(view, Vector3f(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z));
            SetVertexLightVector(device, "ondrel_SpotDirection", i, Vector4f(s.x, s.y, s.z, 0.0f));
            const float radians = l.spotAngle * 3.14159265358979f / 180.0f;
            const float c2 = std::cos(radians * 0.5f);
            const float c4 = std::cos(radians * 0.25f);
            const float y = c4 != c2 ? 1.0f / (c4 - c2) : 1.0f;
            SetVertexLightVector(device, "ondrel_LightAtten", i, Vector4f(c2, y, l.attenuation, range2));
        }
        else
        {
            SetVertexLightVector(device, "ondrel_SpotDirection", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            SetVertexLightVector(device, "ondrel_LightAtten", i, Vector4f(-1.0f, 1.0f, l.attenuation, range2));
        }
    }
    int index = -1;
    if (FindBuiltinVectorParam("ondrel_VertexLightParams", index))
    {
        device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{static_cast<float>(count), 0.0f, 1.0f, 0.0f};
        device.GetBuiltinParamValues().SetChanged(true);
    }
}
