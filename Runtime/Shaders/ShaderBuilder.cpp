// The build of a shader's runtime form from its parsed form, top-down: shader (names, default
// property values, subshaders, fallback, dependencies), subshaders (normal, grab and borrowed
// passes), passes (render state, tags, one program per stage) and programs (the variants the
// device can run, the first with its GPU program). What cannot run on the device is left out at
// every level. Runs where the shader builds (the main thread); everything a variant needs of
// the program data is copied, since the shader frees it after the build.
#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"

namespace ShaderBuilderDetail
{
// A parsed value at run time: constants stay, values named by a property start at 0.
ShaderStateValue ToStateValue(const SerializedShaderFloatValue& value)
{
    ShaderStateValue result;
    result.name = value.name;
    // An index of -1 means that no property names the value, so the stored number counts. A stored
    // 2 stays 2 without a property and becomes 0 with one.
    result.value = value.name.index == -1 ? value.val : 0.0f;
    return result;
}

// The stored order is pass, fail, depth-fail, comparison; the run-time one starts with the comparison.
void CopyStencilOp(const SerializedStencilOp& source, ShaderStencilOpValues& target)
{
    target.comparison = ToStateValue(source.comp);
    target.pass = ToStateValue(source.pass);
    target.fail = ToStateValue(source.fail);
    target.depthFail = ToStateValue(source.zFail);
}

void CopyBlendTarget(const SerializedShaderRTBlendState& source, ShaderBlendTargetValues& target)
{
    target.srcBlend = ToStateValue(source.srcBlend);
    target.destBlend = ToStateValue(source.destBlend);
    target.srcBlendAlpha = ToStateValue(source.srcBlendAlpha);
    target.destBlendAlpha = ToStateValue(source.destBlendAlpha);
    target.blendOp = ToStateValue(source.blendOp);
    target.blendOpAlpha = ToStateValue(source.blendOpAlpha);
    target.colMask = ToStateValue(source.colMask);
}

// Keeps the list sorted and free of duplicates, and relies on it being sorted already. Adding 5 to
// 3, 9 finds the place of the 9 and gives 3, 5, 9; adding 9 finds an equal entry and changes
// nothing.
void InsertSorted(dynamic_array<int32_t>& list, int32_t id)
{
    int32_t* position = std::lower_bound(list.begin(), list.end(), id);
    if (position == list.end() || *position != id)
        list.insert(position, id);
}

bool HasTagValue(const std::map<int32_t, int32_t>& tags, int32_t tag, int32_t value)
{
    auto it = tags.find(tag);
    // A tag id of 0 matches nothing, even if the map holds an entry under 0.
    return tag != 0 && it != tags.end() && it->second == value;
}

// Returns a new sheet, which the caller hands to the form. Each property name is turned into its
// id here, so the sheet is keyed by id and not by text.
ShaderPropertySheet* MakeDefaultProperties(const SerializedProperties& properties)
{
    ShaderPropertySheet* sheet = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const SerializedProperty& property : properties.m_Props)
    {
        FastPropertyName id;
        id.Init(property.m_Name.c_str());
        // Vectors and floats carry the color flag when the property has the gamma flag. Colors
        // carry it in any case, so that branch does not consult this value.
        const uint32_t colorFlag = (property.m_Flags & kSerializedPropertyFlagGamma) != 0 ? static_cast<uint32_t>(kShaderPropFlagColor) : 0u;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropertyColor:
            sheet->SetVector(id, value, kShaderPropFlagColor);
            break;
        case kSerializedPropertyVector:
            sheet->SetVector(id, value, colorFlag);
            break;
        case kSerializedPropertyFloat:
        case kSerializedPropertyFloatAlternate:
            sheet->SetFloat(id, property.m_DefValue[0], colorFlag);
            break;
        case kSerializedPropertyTexture:
            sheet->AddTextureProperty(FastTexturePropertyName(id), &property.m_DefTexture);
            break;
        // A property of an unknown type gets no default value, and the remaining properties are
        // still added.
        default:
            break;
        }
    }
    return sheet;
}

// The passes a UsePass name borrows: "<shader>/<pass>", split at the last '/'; none when there is
// no '/' or it comes first, or the shader is missing or has no form.
void CollectUsedPasses(const core::string& useName, ShaderDependencyList& dependencies, bool baked, dynamic_array<ShaderPass*>& out)
{
    // Shader names may contain slashes themselves, so the last one separates the pass:
    // "Effects/Glass/BASE" gives the shader "Effects/Glass" and the pass "BASE". "BASE" alone and
    // "/BASE" borrow nothing.
    const size_t slash = useName.rfind('/');
    if (slash == core::string::npos || slash == 0)
        return;
    const core::string shaderName(useName.c_str(), slash, kMemTempAlloc);
    const core::string passName(useName.c_str() + slash + 1, useName.size() - slash - 1, kMemTempAlloc);
    Shader* source = FindDependencyShader(shaderName, dependencies, baked);
    // A shader that is still being built has a null form, so a UsePass cycle ends here with no
    // passes instead of recursing.
    const RuntimeShader* form = source != nullptr ? source->GetRuntimeShader() : nullptr;
    // Passes are borrowed from the first subshader alone; a pass of that name in a later one is
    // not found.
    const SubShader* first = form != nullptr ? form->GetSubShader(0) : nullptr;
    if (first != nullptr)
        first->CollectPassesByName(passName.c_str(), out);
}
} // namespace ShaderBuilderDetail

// ---------------------------------------------------------------------------------------------
// Shader

RuntimeShader* RuntimeShader::CreateFromSerialized(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader)
{
    // A baked shader keeps the list it came with, because its names are looked up there. Otherwise
    // the list starts empty, so references from an earlier resolve do not linger.
    if (!baked)
        dependencies.clear();
    RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
    // A shader never falls back to itself.
    if (!source.m_FallbackName.empty() && source.m_FallbackName != source.m_Name)
        form->m_FallbackName = source.m_FallbackName.c_str();
    form->m_Name = source.m_Name.c_str();
    form->m_CustomEditorName = source.m_CustomEditorName.c_str();
    form->m_Dependencies.reserve(source.m_Dependencies.size());
    // Both words are copied into strings of their own, because the parsed form is destroyed right
    // after the build while the runtime form lives on.
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
        form->m_Dependencies.emplace_back(core::string(dependency.from.c_str(), kMemString), core::string(dependency.to.c_str(), kMemString));
    form->SetDefaultProperties(ShaderBuilderDetail::MakeDefaultProperties(source.m_PropInfo));
    // A subshader whose UsePass finds nothing comes back as null, so AddSubShader can be called
    // with null.
    for (const SerializedSubShader& subShader : source.m_SubShaders)
        form->AddSubShader(SubShader::CreateFromSerialized(subShader, dependencies, baked, shader));
    // Follows the shader's own subshaders, so the form already holds them when the fallback is
    // applied. The count that CreateChecked tests is taken after this step.
    form->ApplyFallback(source, shader, dependencies, baked);
    form->CheckDependencies(source, dependencies, baked);
    return form;
}

// Turns a form without subshaders into null, which makes BuildRuntimeShader use the default form.
// The caller owns a form that is returned; an empty one is destroyed here.
RuntimeShader* RuntimeShader::CreateChecked(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader)
{
    RuntimeShader* form = CreateFromSerialized(source, dependencies, baked, shader);
    if (form->GetSubShaderCount() > 0)
        return form;
    ONDREL_DELETE(form, kMemShader);
    // The flag silences the message and nothing else: the result is null either way.
    if (!source.m_DisableNoSubshadersMessage)
    {
        PrintfConsole("ERROR: Shader ");
        PrintfConsole("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Subshader

SubShader* SubShader::CreateFromSerialized(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool baked, Shader& shader)
{
    SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
    // Just a first estimate, since one UsePass entry can add several passes and a skipped entry
    // adds none.
    subShader->m_Passes.reserve(source.m_Passes.size());
    for (const SerializedPass& pass : source.m_Passes)
    {
        switch (pass.m_Type)
        {
        case kSerializedPassNormal:
            // CreateNormal returns null for a deferred pass on a device without deferred support,
            // so AddPass can receive null here.
            subShader->AddPass(ShaderPass::CreateNormal(pass, shader));
            break;
        case kSerializedPassGrab:
            subShader->AddPass(ShaderPass::CreateGrab(pass));
            break;
        case kSerializedPassUse:
        {
            const size_t before = subShader->m_Passes.size();
            ShaderBuilderDetail::CollectUsedPasses(pass.m_UseName, dependencies, baked, subShader->m_Passes);
            // The size tells whether anything was borrowed: 2 passes before and 2 after means that
            // the name led nowhere. The whole subshader is then given up, including passes already
            // added, because drawing it with a pass missing would give a different result. One
            // without any other candidate leaves the shader unsupported.
            if (subShader->m_Passes.size() == before)
            {
                ONDREL_DELETE(subShader, kMemShader);
                return nullptr;
            }
            break;
        }
        default:
            break;
        }
    }
    // Copied after the loop, so a subshader that is given up part way never reaches this point.
    subShader->m_Tags = source.m_Tags.tags;
    subShader->m_LOD = source.m_LOD;
    return subShader;
}

// ---------------------------------------------------------------------------------------------
// Passes

ShaderPass* ShaderPass::CreateNormal(const SerializedPass& source, const Shader& shader)
{
    using namespace ShaderBuilderDetail;
    const BuiltinShaderTagIDs& ids = g_BuiltinShaderTags;
    const std::map<int32_t, int32_t>& tags = source.m_State.m_Tags.tags;
    // Tested before the pass is allocated, so the early return has nothing to free.
    if (!GetGraphicsCaps().hasDeferred && HasTagValue(tags, ids.lightMode, GetShaderTagID("DEFERRED")))
        return nullptr;

    ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(kKindNormal);
    // The state and the programs below add to the same list of used properties, which is still
    // private to this build. It must not be published before the last of them is done.
    pass->m_State.InitFromSerialized(source, pass->m_UsedProperties.GetBuilding());
    pass->m_Tags = tags;
    // A pass with lighting on and no light mode of its own is tagged as a vertex-lit one. An
    // explicit tag wins, and an id of 0 for the tag name turns the step off.
    if (source.m_State.lighting && ids.lightMode != 0 && pass->m_Tags.count(ids.lightMode) == 0)
        pass->m_Tags[ids.lightMode] = ids.vertex;
    pass->m_HasInstancingVariant = source.m_HasInstancingVariant;
    pass->SetName(source.m_State.m_Name.c_str());
    for (int stage = 0; stage < kSerializedProgramSlotCount; ++stage)
    {
        // Bit n of the mask stands for stage n: a mask of 5 builds stages 0 and 2 and leaves the
        // others without a program.
        if ((source.m_ProgramMask & (1u << stage)) == 0)
            continue;
        ShaderProgram* program =
            ShaderProgram::CreateFromSerialized(source.m_Programs[stage], stage, source.m_State.gpuProgramID, pass->m_UsedProperties, shader);
        pass->m_State.SetProgram(stage, program);
        // Gives up the reference held since creation. The pass state holds the program from
        // SetProgram on, so the order of these two calls matters.
        program->Release();
    }
    // Waits until all stages have their programs, because each program leaves out the variants
    // that the device cannot run, and the stages may differ in what is left.
    pass->m_State.RemoveMissingVariants();
    // Complete: from now on run-time readers see the list, and GPU programs made later add to it.
    pass->m_UsedProperties.Publish();
    return pass;
}

// A grab pass has neither render state nor programs. Its name and tags come from the pass record
// itself, where a normal pass takes them from the state inside it.
ShaderPass* ShaderPass::CreateGrab(const SerializedPass& source)
{
    ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(kKindGrab);
    pass->SetName(source.m_Name.c_str());
    pass->m_Tags = source.m_Tags.tags;
    // With no texture name stored, the name keeps its default value and Init is not called with an
    // empty string.
    if (!source.m_TextureName.empty())
        pass->m_GrabTextureName.Init(source.m_TextureName.c_str());
    return pass;
}

// Fills the run-time state from the parsed one and adds the stencil reference property to the used
// list. The steps at the end depend on the values copied first.
void ShaderState::InitFromSerialized(const SerializedPass& source, dynamic_array<int32_t>& usedProperties)
{
    using namespace ShaderBuilderDetail;
    const SerializedShaderState& state = source.m_State;
    m_Culling = ToStateValue(state.culling);
    m_OffsetUnits = ToStateValue(state.offsetUnits);
    m_OffsetFactor = ToStateValue(state.offsetFactor);
    m_ZClip = ToStateValue(state.zClip);
    m_ZTest = ToStateValue(state.zTest);
    m_ZWrite = ToStateValue(state.zWrite);
    m_AlphaToMask = ToStateValue(state.alphaToMask);
    m_StencilReadMask = ToStateValue(state.stencilReadMask);
    m_StencilWriteMask = ToStateValue(state.stencilWriteMask);
    m_StencilRef = ToStateValue(state.stencilRef);
    CopyStencilOp(state.stencilOp, m_StencilOp);
    CopyStencilOp(state.stencilOpFront, m_StencilOpFront);
    CopyStencilOp(state.stencilOpBack, m_StencilOpBack);
    m_GpuProgramID = state.gpuProgramID;

    m_SeparateBlend = state.rtSeparateBlend;
    // Without separate blending just entry 0 is read, and the other targets keep the values they
    // were constructed with.
    const int targets = state.rtSeparateBlend ? kShaderRenderTargetCount : 1;
    for (int t = 0; t < targets; ++t)
        CopyBlendTarget(state.rtBlend[t], m_Blend[t]);

    // Shadow casters with the default unit depth offset draw without one.
    if (m_OffsetFactor.IsConstant(1.0f) && m_OffsetUnits.IsConstant(1.0f) &&
        HasTagValue(state.m_Tags.tags, g_BuiltinShaderTags.lightMode, g_BuiltinShaderTags.shadowCaster))
    {
        // Applies to constants alone. A factor of 1 with units of 2 is kept, and so is an offset
        // that comes from a property, even if that property holds 1.
        m_OffsetFactor = ShaderStateValue(0.0f);
        m_OffsetUnits = ShaderStateValue(0.0f);
    }
    // A constant reference has index -1 and adds nothing. The sorted insert keeps the list in
    // order and avoids a second entry for the same property.
    if (m_StencilRef.name.index != -1 && m_StencilRef.name.IsRegistered())
        InsertSorted(usedProperties, m_StencilRef.name.index);

    const ShaderPassContext* shared = GetSharedPassContext();
    // The shared context may not exist yet, and the state is then prepared without a property
    // sheet.
    const ShaderPropertySheet* sheet = shared != nullptr ? &shared->properties : nullptr;
    // Comes last, so that it works on the final values, including the cleared offsets of shadow
    // casters.
    PrepareForKey(0, sheet, sheet);
}

// ---------------------------------------------------------------------------------------------
// Programs

ShaderProgram* ShaderProgram::CreateFromSerialized(const SerializedProgram& source, int stage, int32_t gpuProgramID,
    UsedPropertyList& usedProperties, const Shader& shader)
{
    ShaderProgram* program = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, static_cast<int>(source.m_SubPrograms.size()), stage);
    program->m_GpuProgramID = gpuProgramID;
    bool first = true;
    for (const SerializedSubProgram& record : source.m_SubPrograms)
    {
        // Gives null for a variant that the device cannot run. Such a record is skipped, so the
        // program can end up with fewer variants than were stored, or with none.
        SubProgram* subProgram = SubProgram::CreateFromSerialized(record, &usedProperties, shader);
        if (subProgram == nullptr)
            continue;
        // The first usable variant is made now; the others when a draw first chooses them.
        if (first)
            subProgram->EnsureGpuProgram();
        // Reached for usable variants alone, so skipped records do not use up the first place. If
        // record 0 is unusable and records 1 and 2 are usable, record 1 gets its GPU program now
        // and record 2 waits.
        first = false;
        program->AddSubProgram(subProgram);
    }
    return program;
}
