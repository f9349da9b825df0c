/*
 * Keeps a list of reference-counted passes and derives from it, and from the tags, the facts that
 * drive rendering. Passes enter through AddPass or CopyForFallback, and each list entry stands for
 * one reference, which RemovePassAt or the destructor gives back. RemoveUnsupportedPasses
 * classifies the light modes that Resolve later folds into the render-path mask, so pruning
 * belongs before resolving. Both rely on the same mapping from light mode to group and the same
 * shadow-caster search.
 */
#include "Runtime/Shaders/SubShader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Format.h"

namespace SubShaderDetail
{
struct QueueName
{
    const char* name;
    int32_t value;
};
const QueueName kQueueNames[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// Groups 0, 2 and 3 (vertex, forward, deferred lighting) light their objects.
constexpr uint32_t kLitGroupsMask = 13;

// An id of 0 matches nothing, even if the map has an entry under key 0.
bool HasTagValue(const SubShader::TagMap& tags, int32_t tag, int32_t value)
{
    auto it = tags.find(tag);
    return tag != 0 && it != tags.end() && it->second == value;
}

// The shader may be null: the message then says "Unknown" and carries instance id 0.
void ReportUndefinedQueue(const Shader* shader, const core::string& text)
{
    const char* name = shader != nullptr ? shader->GetName() : "Unknown";
    ReportLogMessage(Format("Shader %s uses undefined Queue: '%s'", name, text.c_str()), 0, "", 0, kLogModeError,
        shader != nullptr ? shader->GetInstanceID() : 0);
}

// One stage with shadow variants is enough; stages without a program are passed over.
bool PassHasShadowVariants(const ShaderPass& pass)
{
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        const ShaderProgram* program = pass.GetState().GetProgram(stage);
        if (program != nullptr && program->HasShadowVariants())
            return true;
    }
    return false;
}
} // namespace SubShaderDetail

// Callers use the result as a bit number, so they must test for kRenderPathNone first: 1 << 6
// would set a bit that belongs to no group.
int GetRenderPathGroupOfLightMode(int lightMode)
{
    switch (lightMode)
    {
    case kPassLightModeVertex:
        return kRenderPathVertex;
    case kPassLightModeVertexLM:
    case kPassLightModeVertexLMRGBM:
        return kRenderPathVertexLightmapped;
    case kPassLightModeForwardBase:
    case kPassLightModeForwardAdd:
        return kRenderPathForward;
    case kPassLightModePrePassBase:
    case kPassLightModePrePassFinal:
        return kRenderPathDeferredLighting;
    case kPassLightModeDeferred:
        return kRenderPathDeferredShading;
    case kPassLightModeMotionVectors:
        return kRenderPathMotionVectors;
    default:
        return kRenderPathNone;
    }
}

// `queue` is written only on success. "Geometry+100" is upper-cased, matches GEOMETRY, leaves
// "+100" for strtoll and gives 2000 + 100 = 2100; "Transparent-1" gives 2999.
bool ParseRenderQueue(const char* text, int32_t& queue)
{
    using namespace SubShaderDetail;
    if (text == nullptr)
        return false;
    core::string upper(text, kMemTempAlloc);
    // Only ASCII letters change, so the result does not depend on the C locale.
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    for (const QueueName& entry : kQueueNames)
    {
        // The length is compared first, which keeps memcmp inside a text shorter than the name.
        const size_t length = std::strlen(entry.name);
        if (upper.size() < length || std::memcmp(upper.c_str(), entry.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE
        // would reject a good offset.
        errno = 0;
        const long long offset = std::strtoll(rest, &end, 10);
        // No number follows the name, as in "GEOMETRYX". No table name is a prefix of another, so
        // the loop runs out and the text is rejected.
        if (end == rest)
            continue;
        // A number beyond the 32-bit range is no queue at all.
        const long long value = static_cast<long long>(entry.value) + offset;
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return false;
        queue = static_cast<int32_t>(value);
        return true;
    }
    return false;
}

SubShader::SubShader() : m_Passes(kMemDynamicArray)
{
}

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

SubShader* SubShader::CopyForFallback(const SubShader& source)
{
    SubShader* copy = ONDREL_NEW(SubShader, kMemShader)();
    copy->m_Passes.reserve(source.m_Passes.size());
    for (ShaderPass* pass : source.m_Passes)
    {
        // Both subshaders release their passes when destroyed, so the copy needs a reference of
        // its own to each.
        pass->AddRef();
        copy->m_Passes.push_back(pass);
    }
    copy->m_Tags = source.m_Tags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPassIndex = source.m_ShadowCasterPassIndex;
    return copy;
}

ShaderPass* SubShader::GetPass(int index) const
{
    // The sign is tested before the cast, because -1 as a size_t would become a huge index.
    return index >= 0 && static_cast<size_t>(index) < m_Passes.size() ? m_Passes[static_cast<size_t>(index)] : nullptr;
}

// Unlike CollectPassesByName this adds no reference. The two fit together: a collected pass
// already carries the reference that the list takes over here.
void SubShader::AddPass(ShaderPass* pass)
{
    if (pass != nullptr)
        m_Passes.push_back(pass);
}

void SubShader::CollectPassesByName(const char* name, dynamic_array<ShaderPass*>& out) const
{
    if (name == nullptr)
        return;
    for (ShaderPass* pass : m_Passes)
        if (std::strcmp(pass->GetName().c_str(), name) == 0)
        {
            pass->AddRef();
            out.push_back(pass);
        }
}

int32_t SubShader::GetTag(int32_t tagID) const
{
    auto it = m_Tags.find(tagID);
    return it != m_Tags.end() ? it->second : 0;
}

void SubShader::RemovePassAt(size_t index)
{
    // Released while the slot still holds the pointer. The erase moves later passes down by one,
    // so a forward loop must not advance after it, and a stored pass index may no longer fit.
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

// Compares the tag itself, not the classified light mode, so it also works on passes that have not
// been classified.
int SubShader::FindShadowCasterPassIndex() const
{
    const int32_t lightMode = g_BuiltinShaderTags.lightMode;
    const int32_t shadowCaster = g_BuiltinShaderTags.shadowCaster;
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        const ShaderPass::TagMap& tags = m_Passes[i]->GetTags();
        auto it = tags.find(lightMode);
        if (lightMode != 0 && it != tags.end() && it->second == shadowCaster)
            return static_cast<int>(i);
    }
    return -1;
}

bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    const BuiltinShaderTagIDs& ids = g_BuiltinShaderTags;
    uint32_t removedModes = 0;
    uint32_t removedGroups = 0;
    bool removed = false;
    for (size_t i = 0; i < m_Passes.size();)
    {
        ShaderPass& pass = *m_Passes[i];
        // Classified before the support test, because the removal below and Resolve both read the
        // light mode, on kept passes too.
        pass.ClassifyLightMode();
        if (pass.IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        auto tag = pass.GetTags().find(ids.lightMode);
        const bool untagged = ids.lightMode == 0 || tag == pass.GetTags().end();
        // `untagged` comes first so that an end iterator is not dereferenced. Returning here
        // leaves the list partly pruned and later passes unclassified.
        if (untagged || tag->second == ids.vertex || tag->second == ids.vertexLM || tag->second == ids.vertexLMRGBM)
            return false;
        // Modes are recorded beside groups because some, such as Always, have no group. A failing
        // ForwardAdd pass sets group bit 2, which takes the ForwardBase passes with it in the
        // second sweep.
        removedModes |= 1u << pass.GetLightMode();
        const int group = GetRenderPathGroupOfLightMode(pass.GetLightMode());
        if (group != kRenderPathNone)
            removedGroups |= 1u << group;
        RemovePassAt(i);
        removed = true;
    }
    // A second sweep is needed because a pass kept earlier in the list may share a mode or group
    // with one that failed after it.
    if (removed)
    {
        // A render path never keeps half of its passes.
        for (size_t i = 0; i < m_Passes.size();)
        {
            const int lightMode = m_Passes[i]->GetLightMode();
            const int group = GetRenderPathGroupOfLightMode(lightMode);
            if ((removedModes & (1u << lightMode)) != 0 || (group != kRenderPathNone && (removedGroups & (1u << group)) != 0))
                RemovePassAt(i);
            else
                ++i;
        }
        // Removals shift the indices, so a stored one is searched for again; -1 means there was
        // none to update.
        if (m_ShadowCasterPassIndex >= 0)
            m_ShadowCasterPassIndex = FindShadowCasterPassIndex();
    }
    // A grab pass left alone has no pass to serve, so it goes too and the subshader counts as
    // empty.
    if (m_Passes.size() == 1 && m_Passes[0]->GetKind() == ShaderPass::kKindGrab)
        RemovePassAt(0);
    if (m_Passes.empty())
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - All passes removed\n", shaderName != nullptr ? shaderName : "");
        return false;
    }
    return true;
}

void SubShader::Resolve(const Shader* shader)
{
    using namespace SubShaderDetail;
    const BuiltinShaderTagIDs& ids = g_BuiltinShaderTags;
    m_RenderPathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardBaseOnlyDirectional = false;
    m_ForwardAddShadows = false;
    m_HasLitPass = false;
    bool hasAlwaysPass = false;
    for (const ShaderPass* pass : m_Passes)
    {
        const int lightMode = pass->GetLightMode();
        const int group = GetRenderPathGroupOfLightMode(lightMode);
        if (group != kRenderPathNone)
            m_RenderPathMask |= 1u << group;
        // The mask only grows during the loop, so the flag stays set after the first lit group.
        m_HasLitPass = m_HasLitPass || (m_RenderPathMask & kLitGroupsMask) != 0;
        if (lightMode == kPassLightModeAlways)
            hasAlwaysPass = true;
        else if (lightMode == kPassLightModeForwardBase && (pass->GetFlags() & ShaderPass::kFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        else if (lightMode == kPassLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Compiled shadow variants or the mere presence of the tag will do; the tag's value is
            // not looked at.
            if (PassHasShadowVariants(*pass) || (ids.shadowSupport != 0 && pass->GetTags().count(ids.shadowSupport) != 0))
                m_ForwardAddShadows = true;
        }
    }
    // A subshader of ALWAYS passes only draws in the vertex and forward paths.
    if (m_RenderPathMask == 0 && hasAlwaysPass)
        m_RenderPathMask = (1u << kRenderPathVertex) | (1u << kRenderPathForward);
    m_ShadowCasterPassIndex = FindShadowCasterPassIndex();
    if (HasTagValue(m_Tags, ids.forceNoShadowCasting, ids.trueValue))
        m_CastsShadows = false;
    m_Queue = -1;
    auto queue = m_Tags.find(ids.queue);
    if (ids.queue != 0 && queue != m_Tags.end())
    {
        // The map stores the value as a tag id, so its text is fetched before it can be parsed.
        const core::string text = GetShaderTagName(queue->second);
        if (!ParseRenderQueue(text.c_str(), m_Queue))
        {
            m_Queue = -1;
            ReportUndefinedQueue(shader, text);
        }
    }
}
