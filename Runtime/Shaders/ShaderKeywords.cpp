/*
 * Gives shader keyword names small, lasting indices and turns keyword text into bit sets and back.
 * Text enters through ShaderKeywordSet::SetFromString, which splits it and asks the process-wide
 * table for the index of each piece; GetNames and ToString go the other way. The table only grows,
 * so an index keeps its name until the table is destroyed and sets can store bare numbers.
 * InitShaderKeywords has to run first: without a table a lookup yields -1, which a set ignores.
 * FindBestMatchingKeywordSet compares bits alone and needs no table.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace ShaderKeywordsDetail
{
// The position here is the keyword's index, so the order must match BuiltinShaderKeyword: "SPOT"
// is 0 and "EDITOR_VISUALIZATION" is 32. A name listed twice would shift every later index down by
// one.
const char* const kBuiltinKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH",
    "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "ONDREL_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON",
    "ONDREL_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

// Texts shorter than this are split in a stack buffer.
constexpr size_t kKeywordStackBufferSize = 2000;

std::atomic<ShaderKeywordTable*> s_ShaderKeywordTable{nullptr};

// The log-once set is not shared-thread safe; keyword overflows may be reported from loading
// threads as well as the main thread.
std::mutex s_KeywordOverflowReportLock;

// The copy includes the terminator and belongs to the caller; the table frees it in its destructor
// under the same memory label.
char* CopyKeywordName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ONDREL_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace ShaderKeywordsDetail

using namespace ShaderKeywordsDetail;

// Compares the text, not the pointers, so a name in a caller's buffer finds the table's own copy.
bool ShaderKeywordTable::NameLess::operator()(const char* a, const char* b) const
{
    return StrCmp(a, b) < 0;
}

ShaderKeywordTable::ShaderKeywordTable()
{
    for (const char* name : kBuiltinKeywordNames)
        GetIndex(name);
}

ShaderKeywordTable::~ShaderKeywordTable()
{
    // m_Names points at these same copies, so freeing the map's keys frees each name exactly once.
    for (auto& entry : m_Map)
        ONDREL_FREE(kMemShader, const_cast<char*>(entry.first));
}

int ShaderKeywordTable::GetIndex(const char* name)
{
    if (name == nullptr)
    {
        ErrorString("A shader keyword index was asked for a null name; the keyword is ignored");
        return -1;
    }
    {
        // Known names are answered under the shared lock. The inner scope gives it up before the
        // write lock is requested below.
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        auto it = m_Map.find(name);
        if (it != m_Map.end())
            return it->second;
    }
    // Declared outside the locked scope so that the text can be reported after the lock is gone.
    core::string overflow(kMemTempAlloc);
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        // Another thread may have added the name between the two locks.
        auto it = m_Map.find(name);
        if (it != m_Map.end())
            return it->second;
        // Names are never removed, so the count is also the next free index: after the 33
        // built-ins a new name gets 33, the 256th name gets 255, and the next one is refused.
        const int count = static_cast<int>(m_Map.size());
        if (count < kMaxShaderKeywords)
        {
            // The caller's text may be short-lived (SetFromString passes pieces of a temporary
            // buffer), so the table keeps a copy, used both as map key and for the way back from
            // index to name.
            char* copy = CopyKeywordName(name);
            m_Map.emplace(copy, count);
            m_Names[count] = copy;
            return count;
        }
        overflow = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                          "You will have to delete some shaders or make them use less keywords.\n"
                          "Keywords used in project now:",
            kMaxShaderKeywords, name);
        for (const auto& entry : m_Map)
        {
            overflow.append(" ", 1);
            overflow.append(entry.first, std::strlen(entry.first));
        }
    }
    // Reported after the lock is released; the text names every keyword, so it repeats only
    // for another ignored name.
    std::lock_guard<std::mutex> report(s_KeywordOverflowReportLock);
    ReportLogMessageOnce(overflow, kLogModeScriptingError, 0);
    return -1;
}

const char* ShaderKeywordTable::GetName(int index) const
{
    if (index < 0 || index >= kMaxShaderKeywords)
        return "";
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    // The pointer stays valid after the lock is released, because an entry is never replaced or
    // freed before the table's destruction.
    return m_Names[index] != nullptr ? m_Names[index] : "";
}

int ShaderKeywordTable::GetCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<int>(m_Map.size());
}

void InitShaderKeywords()
{
    // A repeated call keeps the existing table, and with it the indices already handed out.
    if (GetShaderKeywordTable() != nullptr)
        return;
    // The release store pairs with the acquire load in GetShaderKeywordTable: a thread that sees
    // the pointer also sees the built-in names the constructor added.
    s_ShaderKeywordTable.store(ONDREL_NEW(ShaderKeywordTable, kMemShader)(), std::memory_order_release);
}

void CleanupShaderKeywords()
{
    // Taking the pointer out first makes later lookups find no table, and a second call has
    // nothing to delete.
    ShaderKeywordTable* table = s_ShaderKeywordTable.exchange(nullptr, std::memory_order_acq_rel);
    if (table != nullptr)
        ONDREL_DELETE(table, kMemShader);
}

ShaderKeywordTable* GetShaderKeywordTable()
{
    return s_ShaderKeywordTable.load(std::memory_order_acquire);
}

int GetShaderKeywordIndex(const char* name)
{
    ShaderKeywordTable* table = GetShaderKeywordTable();
    if (table == nullptr)
    {
        ErrorString("Shader keywords are not available before the shader subsystem starts; the keyword is ignored");
        return -1;
    }
    return table->GetIndex(name);
}

const char* GetShaderKeywordName(int index)
{
    ShaderKeywordTable* table = GetShaderKeywordTable();
    return table != nullptr ? table->GetName(index) : "";
}

void ShaderKeywordSet::SetFromString(const char* text)
{
    Reset();
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    char stackBuffer[kKeywordStackBufferSize];
    // A text of 1998 characters still fits the stack path; 1999 or more go to the heap.
    char* buffer = length + 1 < kKeywordStackBufferSize ? stackBuffer : static_cast<char*>(ONDREL_MALLOC(kMemTempAlloc, length + 1));
    std::memcpy(buffer, text, length + 1);
    char* token = buffer;
    // The loop includes the terminator at `length`, which closes the last name. "FOG_EXP  SPOT"
    // ends a name at 7, skips an empty piece at 8 and ends "SPOT" at 13, enabling bits 18 and 0.
    for (size_t i = 0; i <= length; ++i)
    {
        if (buffer[i] != ' ' && buffer[i] != '\0')
            continue;
        buffer[i] = '\0';
        if (*token != '\0')
            Enable(GetShaderKeywordIndex(token));
        token = buffer + i + 1;
    }
    if (buffer != stackBuffer)
        ONDREL_FREE(kMemTempAlloc, buffer);
}

void ShaderKeywordSet::GetNames(dynamic_array<core::string>& names) const
{
    names.clear();
    names.reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (IsEnabled(i))
            names.push_back(core::string(GetShaderKeywordName(i)));
    }
    // Indices of names beyond the built-ins depend on the order of registration; sorting makes the
    // result independent of it.
    std::sort(names.begin(), names.end());
}

void ShaderKeywordSet::ToString(core::string& out) const
{
    dynamic_array<core::string> names(kMemTempAlloc);
    GetNames(names);
    JoinWithSpaces(names, out);
}

void JoinWithSpaces(const dynamic_array<core::string>& strings, core::string& out)
{
    out.clear();
    size_t total = 0;
    for (const core::string& s : strings)
        total += s.size();
    // The check for an empty list keeps `size() - 1` from wrapping around.
    if (!strings.empty())
        total += strings.size() - 1;
    out.reserve(total);
    for (const core::string& s : strings)
    {
        // Leading empty strings get no space, so `total` is an upper bound: "" and "A" reserve 2
        // but give "A".
        if (!out.empty())
            out.append(" ", 1);
        out.append(s.c_str(), s.size());
    }
}

int FindBestMatchingKeywordSet(const ShaderKeywordSet* variants, size_t variantCount, const ShaderKeywordSet& requested,
    const ShaderKeywordSet* excluded, size_t excludedCount)
{
    int best = -1;
    // Starts below any real score, so a variant with a negative one can still win. For a request
    // of A and B, variant {A} scores 1, {} scores 0 and {A, B, C} scores 2 - 16 = -14.
    int bestScore = INT32_MIN;
    for (size_t i = 0; i < variantCount; ++i)
    {
        const int score = ShaderKeywordSet::MatchScore(variants[i], requested);
        if (score <= bestScore)
            continue;
        // Searched only for a variant that would take the lead. An excluded one leaves bestScore
        // alone, so a lower-scoring variant can still be chosen.
        if (excluded != nullptr && std::find(excluded, excluded + excludedCount, variants[i]) != excluded + excludedCount)
            continue;
        bestScore = score;
        best = static_cast<int>(i);
    }
    return best;
}
