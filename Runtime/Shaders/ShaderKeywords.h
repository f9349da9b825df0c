// Shader keywords: the run-wide table that gives every keyword name an index 0..255 (the 33
// built-ins first, in fixed order), and ShaderKeywordSet, the 256-bit set of those indices that
// materials, pass contexts and compiled variants carry, with the score that picks a variant.
// The table is shared by all threads under a spin lock; a set belongs to its owner's thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

inline constexpr int kMaxShaderKeywords = 256;
inline constexpr int kBuiltinShaderKeywordCount = 33;

// Indices of the built-in keywords, which other code enables by number.
enum BuiltinShaderKeyword : int
{
    kKeywordSpot = 0,
    kKeywordDirectional,
    kKeywordDirectionalCookie,
    kKeywordPoint,
    kKeywordPointCookie,
    kKeywordShadowsDepth,
    kKeywordShadowsScreen,
    kKeywordShadowsCube,
    kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres,
    kKeywordShadowsSingleCascade,
    kKeywordLightmapOn,
    kKeywordDirLightmapCombined,
    kKeywordDynamicLightmapOn,
    kKeywordLightmapShadowMixing,
    kKeywordShadowsShadowmask,
    kKeywordLightProbeSH,
    kKeywordFogLinear,
    kKeywordFogExp,
    kKeywordFogExp2,
    kKeywordEmission,
    kKeywordVertexLightOn,
    kKeywordSoftParticlesOn,
    kKeywordHDROn,
    kKeywordLODFadePercentage,
    kKeywordLODFadeCrossfade,
    kKeywordInstancingOn,
    kKeywordProceduralInstancingOn,
    kKeywordSinglePassStereo,
    kKeywordETC1ExternalAlpha,
    kKeywordStereoInstancingOn,
    kKeywordStereoMultiviewOn,
    kKeywordEditorVisualization,
};

// A set of keyword indices: bit (i mod 64) of word (i div 64). A plain value.
struct ShaderKeywordSet
{
    uint64_t m_Bits[4] = {0, 0, 0, 0};

    // Indices outside 0..255 (the -1 of a full table) change nothing and test false.
    void Enable(int index)
    {
        if (IsValidIndex(index))
            m_Bits[index >> 6] |= uint64_t(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (IsValidIndex(index))
            m_Bits[index >> 6] &= ~(uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int index) const { return IsValidIndex(index) && (m_Bits[index >> 6] & (uint64_t(1) << (index & 63))) != 0; }
    void Reset() { m_Bits[0] = m_Bits[1] = m_Bits[2] = m_Bits[3] = 0; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1] | m_Bits[2] | m_Bits[3]) == 0; }
    int Count() const
    {
        return std::popcount(m_Bits[0]) + std::popcount(m_Bits[1]) + std::popcount(m_Bits[2]) + std::popcount(m_Bits[3]);
    }
    bool operator==(const ShaderKeywordSet& other) const
    {
        return m_Bits[0] == other.m_Bits[0] && m_Bits[1] == other.m_Bits[1] && m_Bits[2] == other.m_Bits[2] && m_Bits[3] == other.m_Bits[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

    // Clears the set, then enables every space-separated name of the text (adding new names to
    // the table); only the space separates, and empty pieces are skipped.
    void SetFromString(const char* text);
    // The names of the enabled keywords, sorted byte-wise (an index with no name gives "").
    void GetNames(dynamic_array<core::string>& names) const;
    // GetNames joined with single spaces.
    void ToString(core::string& out) const;

    // Keywords both sets hold, minus 16 for every keyword the variant needs that the request
    // lacks. Requested keywords a variant does without cost nothing.
    static int MatchScore(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
    {
        int matches = 0;
        int extras = 0;
        for (int w = 0; w < 4; ++w)
        {
            matches += std::popcount(variant.m_Bits[w] & requested.m_Bits[w]);
            extras += std::popcount(variant.m_Bits[w] & ~requested.m_Bits[w]);
        }
        return matches - 16 * extras;
    }

private:
    static bool IsValidIndex(int index) { return static_cast<unsigned>(index) < static_cast<unsigned>(kMaxShaderKeywords); }
};

// The index of the variant with the strictly best MatchScore for the request, skipping variants
// equal to an excluded set; ties keep the earlier variant. -1 when none can be chosen.
int FindBestMatchingKeywordSet(const ShaderKeywordSet* variants, size_t variantCount, const ShaderKeywordSet& requested,
    const ShaderKeywordSet* excluded = nullptr, size_t excludedCount = 0);

// The strings appended in order, each after one space unless the output is still empty;
// `out` is emptied first.
void JoinWithSpaces(const dynamic_array<core::string>& strings, core::string& out);

// Names to keyword indices. The process-wide one lives between InitShaderKeywords and
// CleanupShaderKeywords; tests create their own.
class ShaderKeywordTable
{
public:
    // Registers the built-in keywords, so they hold indices 0..32.
    ShaderKeywordTable();
    ~ShaderKeywordTable();
    ShaderKeywordTable(const ShaderKeywordTable&) = delete;
    ShaderKeywordTable& operator=(const ShaderKeywordTable&) = delete;

    // The name's index, adding it when new; -1 (with one error per name) once 256 names exist.
    int GetIndex(const char* name);
    // The name of an index, or "" when no name has it. Owned by the table.
    const char* GetName(int index) const;
    int GetCount() const;

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    mutable ReadWriteSpinLock m_Lock;
    std::map<const char*, int, NameLess> m_Map; // keys are the table's own copies
    const char* m_Names[kMaxShaderKeywords] = {};
};

// Start-up and shutdown of the process-wide table (the shader subsystem's start-up calls them).
void InitShaderKeywords();
void CleanupShaderKeywords();
ShaderKeywordTable* GetShaderKeywordTable();

// The process-wide table's operations; without a table, -1 (with an error) and "".
int GetShaderKeywordIndex(const char* name);
const char* GetShaderKeywordName(int index);
