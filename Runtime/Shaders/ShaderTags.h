// Shader tags: the run-wide registry that turns tag words (LIGHTMODE, Queue, ForwardBase, ...)
// into small ids and back, comparing words without regard to ASCII case, with the ids of the
// built-in words and the LIGHTMODE-value-to-pass-type table. Any thread may look words up under
// the registry's spin lock; InitShaderTags and CleanupShaderTags run on the main thread alone.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

inline constexpr int kShaderPassTypeCount = 15;

// The ids of the words the engine tests. All 0 until InitShaderTags.
struct BuiltinShaderTagIDs
{
    int32_t lightMode = 0;
    int32_t shadowCaster = 0;
    int32_t shadowCollector = 0;
    int32_t vertex = 0;
    int32_t vertexLM = 0;
    int32_t vertexLMRGBM = 0;
    int32_t trueValue = 0;
    int32_t queue = 0;
    int32_t requireOptions = 0;
    int32_t forceNoShadowCasting = 0;
    int32_t ignoreProjector = 0;
    int32_t shadowSupport = 0;
    int32_t passFlags = 0;
    int32_t renderType = 0;
    int32_t disableBatching = 0;
    int32_t lodFading = 0;
    int32_t renderPipeline = 0;
};

// Words to tag ids. The process-wide one lives between InitShaderTags and CleanupShaderTags;
// tests create their own.
class ShaderTagRegistry
{
public:
    // Registers "<invalid>" (id 0), the built-in words and the LIGHTMODE values in fixed order.
    ShaderTagRegistry();
    ~ShaderTagRegistry();
    ShaderTagRegistry(const ShaderTagRegistry&) = delete;
    ShaderTagRegistry& operator=(const ShaderTagRegistry&) = delete;

    // The word's id, registering it when new; 0 for the empty word (never registered).
    int32_t GetID(const char* word);
    // The word as first registered; "" for 0, "<unknown tag>" for an id nothing has.
    core::string GetName(int32_t id) const;
    int32_t GetCount() const;

    const BuiltinShaderTagIDs& GetBuiltinIDs() const { return m_Builtins; }
    // Entry i is the id of the LIGHTMODE value of pass type i.
    const int32_t* GetPassTypeTags() const { return m_PassTypeTags; }

private:
    struct WordLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    mutable ReadWriteSpinLock m_Lock;
    std::map<const char*, int32_t, WordLess> m_Map; // keys are the registry's own copies
    dynamic_array<const char*> m_Words;             // entry i is the word of id i
    BuiltinShaderTagIDs m_Builtins;
    int32_t m_PassTypeTags[kShaderPassTypeCount] = {};
};

// The process-wide registry's built-in ids and pass-type table, filled by InitShaderTags.
extern BuiltinShaderTagIDs g_BuiltinShaderTags;
extern int32_t g_ShaderPassTypeTags[kShaderPassTypeCount];

void InitShaderTags();
void CleanupShaderTags();
ShaderTagRegistry* GetShaderTagRegistry();

// The process-wide registry's operations; without a registry, 0 (with an error) and "".
int32_t GetShaderTagID(const core::string& word);
int32_t GetShaderTagID(const char* word);
core::string GetShaderTagName(int32_t id);

// The pass type whose LIGHTMODE value has this id (the first equal table entry), or -1.
int GetShaderPassTypeFromTag(int32_t valueID, const int32_t* passTypeTags = g_ShaderPassTypeTags);
