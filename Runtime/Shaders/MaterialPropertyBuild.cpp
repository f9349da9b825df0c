/*
 * Moves property values between a material's saved maps and a shader property sheet, in both
 * directions. Applying goes from the maps to the sheet and skips whatever the sheet does not hold,
 * so the sheet decides which properties exist. Filling and merging go into the saved maps and only
 * add entries, so a value already saved is not overwritten by a default or by another material.
 * The sorted views copy a map into an array ordered by name and leave the map alone.
 */
#include "Runtime/Shaders/MaterialPropertyBuild.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture.h"

namespace MaterialPropertyBuildDetail
{
template<class TValue>
void SortByPropertyName(const SavedPropertyMap<TValue>& map, dynamic_array<std::pair<int32_t, TValue>>& out)
{
    out.clear();
    out.reserve(map.size());
    for (const auto& entry : map)
        out.push_back(entry);
    // Ids are turned into names for each comparison, so the numeric order of the ids plays no
    // part. The byte order puts "_B" before "_a", as 0x42 is below 0x61.
    std::sort(out.begin(), out.end(), [](const std::pair<int32_t, TValue>& a, const std::pair<int32_t, TValue>& b) {
        return std::strcmp(FastPropertyName(a.first).GetName(), FastPropertyName(b.first).GetName()) < 0;
    });
}

template<class TValue>
void MergeMissing(SavedPropertyMap<TValue>& target, const SavedPropertyMap<TValue>& source)
{
    for (const auto& entry : source)
        target.insert(entry); // an existing entry stays
}
} // namespace MaterialPropertyBuildDetail

Texture* ResolveSavedTexture(const PPtr<Texture>& texture)
{
    const int32_t id = texture.GetInstanceID();
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(object) : nullptr;
}

void ApplySavedProperties(const OndrelPropertySheet& saved, ShaderPropertySheet& sheet)
{
    // The lookup asks for the kind as well as the name, so a float saved under a name the sheet
    // holds as a vector is skipped here and stays in the saved map.
    for (const auto& [id, value] : saved.m_Floats)
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropFloat) >= 0)
            sheet.SetFloat(FastPropertyName(id), value, 0);
    for (const auto& [id, color] : saved.m_Colors)
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropVector) >= 0)
            sheet.SetVector(FastPropertyName(id), Vector4f(color.r, color.g, color.b, color.a), 0);
    for (const auto& [id, env] : saved.m_TexEnvs)
    {
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropTexture) < 0)
            continue;
        FastTexturePropertyName name{FastPropertyName(id)};
        sheet.SetTextureWithScaleOffset(name, ResolveSavedTexture(env.m_Texture), env.m_Scale, env.m_Offset);
    }
}

bool AddMissingSavedProperties(OndrelPropertySheet& saved, const ShaderPropertySheet& source)
{
    bool added = false;
    const dynamic_array<int32_t>& names = source.GetNames();
    const dynamic_array<uint32_t>& descs = source.GetDescs();
    // Entries of one kind are contiguous, from that kind's start up to the next kind's start. The
    // |= still runs emplace once added is true, so no later float is missed.
    for (int i = source.GetTypeStart(kShaderPropFloat); i < source.GetTypeStart(kShaderPropFloat + 1); ++i)
        added |= saved.m_Floats.emplace(names[i], source.GetFloat(i)).second;
    for (int i = source.GetTypeStart(kShaderPropVector); i < source.GetTypeStart(kShaderPropVector + 1); ++i)
    {
        if ((descs[i] & kShaderPropCompanionFlag) != 0 || saved.m_Colors.count(names[i]) != 0)
            continue;
        const Vector4f v = source.GetVector(i);
        saved.m_Colors.emplace(names[i], ColorRGBAf(v.x, v.y, v.z, v.w));
        added = true;
    }
    for (int i = source.GetTypeStart(kShaderPropTexture); i < source.GetTypeStart(kShaderPropTexture + 1); ++i)
    {
        if (saved.m_TexEnvs.count(names[i]) != 0)
            continue;
        OndrelTexEnv env;
        const ShaderTextureValue& value = source.GetTextureValue(static_cast<int>(GetShaderPropOffset(descs[i])));
        // stIndex counts from the first vector: with vectors starting at 3, a stIndex of 2 is
        // sheet index 5. A negative one, or one past the last vector, leaves scale (1, 1) and
        // offset (0, 0).
        const int st = value.stIndex >= 0 ? source.GetTypeStart(kShaderPropVector) + value.stIndex : -1;
        if (st >= 0 && st < source.GetTypeStart(kShaderPropVector + 1))
        {
            const Vector4f v = source.GetVector(st);
            env.m_Scale = Vector2f(v.x, v.y);
            env.m_Offset = Vector2f(v.z, v.w);
        }
        // The texture reference stays unset; only scale and offset are taken from the source.
        saved.m_TexEnvs.emplace(names[i], env);
        added = true;
    }
    return added;
}

void MergeMissingSavedProperties(OndrelPropertySheet& target, const OndrelPropertySheet& source)
{
    using namespace MaterialPropertyBuildDetail;
    MergeMissing(target.m_Floats, source.m_Floats);
    MergeMissing(target.m_Colors, source.m_Colors);
    MergeMissing(target.m_TexEnvs, source.m_TexEnvs);
}

void GetSortedTexEnvs(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, OndrelTexEnv>>& out)
{
    MaterialPropertyBuildDetail::SortByPropertyName(saved.m_TexEnvs, out);
}

void GetSortedFloats(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, float>>& out)
{
    MaterialPropertyBuildDetail::SortByPropertyName(saved.m_Floats, out);
}

void GetSortedColors(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, ColorRGBAf>>& out)
{
    MaterialPropertyBuildDetail::SortByPropertyName(saved.m_Colors, out);
}
