/*
 * Assigns each distinct tag word a dense integer id, counting up from 0 in order of registration,
 * and maps ids back to words. A map and a word array share one set of heap copies, and both grow
 * together under the write lock, so an id is also an index into the array. The free functions
 * forward to one registry published through an atomic pointer; InitShaderTags must run before they
 * can give ids to non-empty words.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <atomic>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

BuiltinShaderTagIDs g_BuiltinShaderTags;
int32_t g_ShaderPassTypeTags[kShaderPassTypeCount] = {};

namespace ShaderTagsDetail
{
// The LIGHTMODE values in pass-type order.
const char* const kPassTypeWords[kShaderPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};

std::atomic<ShaderTagRegistry*> s_ShaderTagRegistry{nullptr};

char* CopyTagWord(const char* word)
{
    const size_t length = std::strlen(word);
    char* copy = static_cast<char*>(ONDREL_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, word, length + 1);
    return copy;
}
} // namespace ShaderTagsDetail

using namespace ShaderTagsDetail;

// Words differing only in case are equivalent keys, so "Vertex" and "VERTEX" share one id and the
// first spelling is the one kept.
bool ShaderTagRegistry::WordLess::operator()(const char* a, const char* b) const
{
    return StrICmp(a, b) < 0;
}

ShaderTagRegistry::ShaderTagRegistry() : m_Words(kMemShader)
{
    // Must come first: it takes id 0, which lookups return for "no tag", so real words start at 1.
    GetID("<invalid>");
    BuiltinShaderTagIDs& ids = m_Builtins;
    ids.lightMode = GetID("LIGHTMODE");
    ids.shadowCaster = GetID("SHADOWCASTER");
    ids.shadowCollector = GetID("SHADOWCOLLECTOR");
    ids.vertex = GetID("Vertex");
    ids.vertexLM = GetID("VertexLM");
    ids.vertexLMRGBM = GetID("VertexLMRGBM");
    ids.trueValue = GetID("true");
    ids.queue = GetID("QUEUE");
    ids.requireOptions = GetID("REQUIREOPTIONS");
    ids.forceNoShadowCasting = GetID("FORCENOSHADOWCASTING");
    ids.ignoreProjector = GetID("IGNOREPROJECTOR");
    ids.shadowSupport = GetID("SHADOWSUPPORT");
    ids.passFlags = GetID("PASSFLAGS");
    ids.renderType = GetID("RenderType");
    ids.disableBatching = GetID("DisableBatching");
    ids.lodFading = GetID("LodFading");
    ids.renderPipeline = GetID("RenderPipeline");
    // Words already registered above keep their id: "VERTEX" yields 4, the id of "Vertex", while
    // "ALWAYS" is new and gets 18.
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        m_PassTypeTags[i] = GetID(kPassTypeWords[i]);
}

// Frees through the map alone, since m_Words holds the same pointers.
ShaderTagRegistry::~ShaderTagRegistry()
{
    for (auto& entry : m_Map)
        ONDREL_FREE(kMemShader, const_cast<char*>(entry.first));
}

int32_t ShaderTagRegistry::GetID(const char* word)
{
    if (word == nullptr || word[0] == '\0')
        return 0;
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        auto it = m_Map.find(word);
        if (it != m_Map.end())
            return it->second;
    }
    // Copied before the write lock is taken, which keeps the allocation out of the exclusive
    // section; the loser of a race frees its copy.
    char* copy = CopyTagWord(word);
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // Another thread may have registered the word between the two locks.
    auto inserted = m_Map.emplace(copy, static_cast<int32_t>(m_Map.size()));
    if (!inserted.second)
    {
        ONDREL_FREE(kMemShader, copy);
        return inserted.first->second;
    }
    // The new id was the map's size before insertion, so this append puts the word at exactly that
    // index.
    m_Words.push_back(copy);
    return inserted.first->second;
}

core::string ShaderTagRegistry::GetName(int32_t id) const
{
    if (id == 0)
        return core::string();
    // Needed because a concurrent registration can reallocate the word array.
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    if (id < 0 || static_cast<size_t>(id) >= m_Words.size())
        return core::string("<unknown tag>");
    return core::string(m_Words[static_cast<size_t>(id)]);
}

// Includes the id 0 entry, so valid ids run from 0 to count - 1.
int32_t ShaderTagRegistry::GetCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<int32_t>(m_Map.size());
}

void InitShaderTags()
{
    if (GetShaderTagRegistry() != nullptr)
        return;
    ShaderTagRegistry* registry = ONDREL_NEW(ShaderTagRegistry, kMemShader)();
    g_BuiltinShaderTags = registry->GetBuiltinIDs();
    std::memcpy(g_ShaderPassTypeTags, registry->GetPassTypeTags(), sizeof(g_ShaderPassTypeTags));
    // Stored last, with release order: a thread that loads the pointer with acquire also sees the
    // filled global tables.
    s_ShaderTagRegistry.store(registry, std::memory_order_release);
}

void CleanupShaderTags()
{
    ShaderTagRegistry* registry = s_ShaderTagRegistry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry != nullptr)
        ONDREL_DELETE(registry, kMemShader);
}

ShaderTagRegistry* GetShaderTagRegistry()
{
    return s_ShaderTagRegistry.load(std::memory_order_acquire);
}

int32_t GetShaderTagID(const char* word)
{
    if (word == nullptr || word[0] == '\0')
        return 0;
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    if (registry == nullptr)
    {
        ErrorString("Shader tags are not available before the shader subsystem starts; the tag is ignored");
        return 0;
    }
    return registry->GetID(word);
}

int32_t GetShaderTagID(const core::string& word)
{
    return GetShaderTagID(word.c_str());
}

core::string GetShaderTagName(int32_t id)
{
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    return registry != nullptr ? registry->GetName(id) : core::string();
}

// For example, the id of "ForwardBase" matches entry 4. The scan is linear over 15 entries.
int GetShaderPassTypeFromTag(int32_t valueID, const int32_t* passTypeTags)
{
    for (int i = 0; i < kShaderPassTypeCount; ++i)
    {
        if (passTypeTags[i] == valueID)
            return i;
    }
    return -1;
}
