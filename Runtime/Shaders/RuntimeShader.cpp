/*
 * Assembles a shader's list of subshaders and works out from it what drawing needs: the active
 * subshader, one per render path, the queue, the tag flags and the properties that affect state
 * hashes. ApplyFallback appends copies from the fallback shader, CheckDependencies then drops
 * unsupported subshaders and collects render-state properties, and Resolve chooses among those
 * left. The choices are kept as indices into m_SubShaders, so a removal makes them stale until
 * Resolve runs again. The form owns its subshaders, and those moved to the removed list stay
 * allocated until FreeRemovedSubShaders deletes them.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/Format.h"

namespace RuntimeShaderDetail
{
// The render-pipeline name subshaders tagged RenderPipeline must match; nothing sets it, so any
// subshader naming a pipeline is skipped.
const char* const kCurrentRenderPipelineName = "";

bool HasTagValue(const SubShader& subShader, int32_t tag, int32_t value)
{
    auto it = subShader.GetTags().find(tag);
    // Tag id 0 counts as no tag, so the answer is then false whatever the map holds.
    return tag != 0 && it != subShader.GetTags().end() && it->second == value;
}

bool MatchesRenderPipeline(const SubShader& subShader)
{
    const int32_t tag = g_BuiltinShaderTags.renderPipeline;
    auto it = subShader.GetTags().find(tag);
    // A subshader that names no pipeline suits whichever is current; only a tag that is present
    // can exclude it.
    if (tag == 0 || it == subShader.GetTags().end())
        return true;
    return GetShaderTagName(it->second) == kCurrentRenderPipelineName;
}
} // namespace RuntimeShaderDetail

RuntimeShader::RuntimeShader()
    : m_Name(kMemString), m_CustomEditorName(kMemString), m_FallbackName(kMemString), m_SubShaders(kMemShader), m_RemovedSubShaders(kMemShader),
      m_RenderStateProperties(kMemDynamicArray)
{
}

RuntimeShader::~RuntimeShader()
{
    // The sheet is reference counted and only released here, while the subshaders belong to this
    // form alone and are deleted.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = nullptr;
    for (SubShader* subShader : m_SubShaders)
        ONDREL_DELETE(subShader, kMemShader);
    FreeRemovedSubShaders();
}

SubShader* RuntimeShader::GetSubShader(int index) const
{
    // The sign is tested before the cast, because -1 as size_t would be a huge index. Resolve
    // leaves the active index at 0 for an empty list, which gives null here.
    return index >= 0 && static_cast<size_t>(index) < m_SubShaders.size() ? m_SubShaders[static_cast<size_t>(index)] : nullptr;
}

void RuntimeShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}

void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    // No reference is added for the new sheet: the caller's own one passes to the form, and the
    // destructor gives it back.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void RuntimeShader::ApplyFallback(const SerializedShader& source, Shader& shader, ShaderDependencyList& dependencies, bool baked)
{
    (void)shader;
    if (m_FallbackName.empty())
        return;
    // Besides finding the shader, this builds it if its build is pending and, unless `baked`,
    // records it in `dependencies`.
    Shader* fallback = FindDependencyShader(m_FallbackName, dependencies, baked);
    if (fallback == nullptr)
    {
        PrintfConsole("Shader '%s': fallback shader '%s' not found\n", source.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // A shader can be found and still have no form. Nothing is appended then, and the build goes
    // on with the subshaders already in the list.
    const RuntimeShader* form = fallback->GetRuntimeShader();
    if (form == nullptr)
    {
        PrintfConsole("Shader '%s': failed to set fallback shader '%s'\n", source.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // The form may be this one only through a cycle, which leaves the form null.
    const int count = form->GetSubShaderCount();
    // Copies go behind the shader's own subshaders, and Resolve takes the first that suits, so the
    // own ones are preferred. With 2 own and 3 fallback subshaders the copies get indices 2 to 4.
    for (int i = 0; i < count; ++i)
        m_SubShaders.push_back(SubShader::CopyForFallback(*form->GetSubShader(i)));
}

void RuntimeShader::CheckDependencies(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked)
{
    // A missing dependency costs only a message. The lookup also matters for its side effect:
    // unless `baked`, a shader found is added to `dependencies`.
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
        if (FindDependencyShader(dependency.to, dependencies, baked) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n", source.m_Name.c_str(), dependency.from.c_str(),
                dependency.to.c_str());
    // Pruning comes before the collection below, so that passes of dropped subshaders add nothing
    // to m_RenderStateProperties.
    RemoveUnsupportedSubShaders();
    FreeRemovedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->GetState().CollectStateProperties(m_DefaultProperties, m_RenderStateProperties);
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Walking from the back, an erase shifts only entries already checked. With A, B, C and B
    // rejected, C moves to index 1 after its turn and the walk goes on with A.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        SubShader* subShader = m_SubShaders[i];
        if (subShader->RemoveUnsupportedPasses(m_Name.c_str()))
            continue;
        // The subshader is parked rather than deleted, so pointers to it or its passes stay valid
        // until FreeRemovedSubShaders.
        m_RemovedSubShaders.push_back(subShader);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void RuntimeShader::FreeRemovedSubShaders()
{
    for (SubShader* subShader : m_RemovedSubShaders)
        ONDREL_DELETE(subShader, kMemShader);
    m_RemovedSubShaders.clear();
}

void RuntimeShader::Resolve(const Shader* shader)
{
    using namespace RuntimeShaderDetail;
    const BuiltinShaderTagIDs& ids = g_BuiltinShaderTags;
    m_HasLitPass = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->Resolve(shader);
        m_HasLitPass = m_HasLitPass || subShader->HasLitPass();
    }
    // The shader's own limit replaces the global one, even when it is higher: with 600 here and
    // 200 globally, a subshader of LOD 400 still passes.
    const int32_t lodLimit = m_MaximumLOD != -1 ? m_MaximumLOD : Shader::GetGlobalMaximumLOD();
    m_ActiveSubShaderIndex = -1;
    const int count = GetSubShaderCount();
    // Each group scans from the front for an eligible subshader whose mask has the group's bit,
    // for example bit value 8 for group 3.
    for (int group = 0; group < kRenderPathGroupCount; ++group)
    {
        m_RenderPathSubShaders[group] = -1;
        for (int k = 0; k < count; ++k)
        {
            const SubShader& subShader = *m_SubShaders[static_cast<size_t>(k)];
            if (subShader.GetPassCount() < 1 || subShader.GetLOD() > lodLimit || !MatchesRenderPipeline(subShader))
                continue;
            // The mask plays no part here: the first eligible subshader becomes active, even if it
            // serves no render path.
            if (m_ActiveSubShaderIndex == -1)
                m_ActiveSubShaderIndex = k;
            if ((subShader.GetRenderPathMask() & (1u << group)) != 0)
            {
                m_RenderPathSubShaders[group] = k;
                break;
            }
        }
        // A later path never takes a subshader after one an earlier path already uses.
        if (group >= kRenderPathForward && m_RenderPathSubShaders[group] != -1)
            for (int earlier = 0; earlier < group; ++earlier)
                if (m_RenderPathSubShaders[earlier] != -1 && m_RenderPathSubShaders[earlier] < m_RenderPathSubShaders[group])
                {
                    // If an earlier group uses subshader 0 and this one found 1, then 0 < 1 and
                    // this group goes back to -1. Sharing the same subshader is allowed.
                    m_RenderPathSubShaders[group] = -1;
                    break;
                }
    }
    if (m_ActiveSubShaderIndex == -1)
        m_ActiveSubShaderIndex = 0;

    // Defaults are set before the early return and the parsing, so a form without subshaders or
    // with an unknown queue name ends up with 2000.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    const SubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    auto queue = active->GetTags().find(ids.queue);
    if (ids.queue != 0 && queue != active->GetTags().end())
    {
        const core::string text = GetShaderTagName(queue->second);
        int32_t value = 2000;
        if (ParseRenderQueue(text.c_str(), value))
            m_RenderQueue = value;
        else
            ReportLogMessage(Format("Shader %s uses undefined Queue: '%s'", shader != nullptr ? shader->GetName() : "Unknown", text.c_str()), 0,
                "", 0, kLogModeError, shader != nullptr ? shader->GetInstanceID() : 0);
    }
    m_IgnoreProjector = HasTagValue(*active, ids.ignoreProjector, ids.trueValue);
    if (HasTagValue(*active, ids.disableBatching, ids.trueValue))
        m_DisableBatching = 1;
    else if (HasTagValue(*active, ids.disableBatching, ids.lodFading))
        m_DisableBatching = 2;
}

ShaderPass* RuntimeShader::FindShadowCasterPass(int& passIndex) const
{
    // Set before the search, so a null result comes with index 0; callers must test the pointer,
    // not the index.
    passIndex = 0;
    for (const SubShader* subShader : m_SubShaders)
    {
        const int index = subShader->FindShadowCasterPassIndex();
        if (index >= 0)
        {
            passIndex = index;
            return subShader->GetPass(index);
        }
    }
    return nullptr;
}

bool RuntimeShader::IsStateHashPropertySlow(int32_t id) const
{
    StateHashFilter& filter = m_StateHashFilter;
    if (filter.subShaderCount != m_SubShaders.size())
    {
        int passIndex = 0;
        const ShaderPass* caster = FindShadowCasterPass(passIndex);
        filter.casterProperties = caster != nullptr ? &caster->GetUsedProperties() : nullptr;
        filter.subShaderCount = m_SubShaders.size();
        // No list has this size, so the test below is sure to rebuild the bits.
        filter.stateCount = SIZE_MAX; // made again below
    }
    // One block for the whole call: another thread may publish a newer one meanwhile, which the
    // next call notices.
    const UsedPropertyList::Block* casterBlock = filter.casterProperties != nullptr ? filter.casterProperties->GetPublished() : nullptr;
    if (filter.stateCount != m_RenderStateProperties.size() || filter.casterBlock != casterBlock)
    {
        // Ids share 64 bits: 5 and 69 both set bit 5. A clear bit therefore proves an id absent,
        // while a set bit still needs the exact search at the end. The unsigned cast keeps the bit
        // number within 0 to 63 for negative ids too.
        filter.bits = 0;
        for (int32_t property : m_RenderStateProperties)
            filter.bits |= uint64_t(1) << (static_cast<uint32_t>(property) & 63);
        if (casterBlock != nullptr)
            for (int32_t property : *casterBlock)
                filter.bits |= uint64_t(1) << (static_cast<uint32_t>(property) & 63);
        filter.stateCount = m_RenderStateProperties.size();
        filter.casterBlock = casterBlock;
    }
    if ((filter.bits & (uint64_t(1) << (static_cast<uint32_t>(id) & 63))) == 0)
        return false;
    // binary_search needs the block's ids in ascending order; the render-state list is searched
    // linearly and may have any order.
    return (casterBlock != nullptr && std::binary_search(casterBlock->begin(), casterBlock->end(), id)) ||
        std::find(m_RenderStateProperties.begin(), m_RenderStateProperties.end(), id) != m_RenderStateProperties.end();
}

int32_t RuntimeShader::GetTag(int32_t tagID, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return 0;
    if (activeOnly)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? active->GetTag(tagID) : 0;
    }
    for (const SubShader* subShader : m_SubShaders)
        if (subShader->GetTags().count(tagID) != 0)
            return subShader->GetTag(tagID);
    return 0;
}

int32_t RuntimeShader::GetSubShaderQueue(int index) const
{
    const SubShader* subShader = GetSubShader(index);
    // An index outside the list gets the shader's queue too, as does a subshader whose own queue
    // is -1.
    return subShader != nullptr && subShader->GetQueue() != -1 ? subShader->GetQueue() : m_RenderQueue;
}

void RuntimeShader::PrepareStateObjects(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    for (SubShader* subShader : m_SubShaders)
        for (int p = 0; p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->GetState().PrepareForKey(key, sheet, globalSheet);
}
