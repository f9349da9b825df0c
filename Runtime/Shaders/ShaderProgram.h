// ShaderProgram: the compiled variants of one pass stage, each for one keyword set, with the
// cache of variant choices per requested keyword set, the keyword sets excluded after a GPU
// program failed, and the lazy creation of a chosen variant's GPU program. Built on the main
// thread; FindVariant runs wherever passes are applied (main thread and render-loop job threads):
// the cache and the variant arrays are guarded by one spin lock (read for lookups, write for
// insertion and removal), the excluded sets by another, and the reference count is atomic.
//
// Also the two hashes materials compute from a pass: the values its chosen variants read, and
// the render-state property values.
#pragma once

#include <atomic>
#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class Shader;
class ShaderPropertySheet;
class ShaderPass;
class SubProgram;
class UsedPropertyList;
struct SerializedProgram;

/// The seed of the shader hashes (variant values, state properties, variant cache keys).
inline constexpr uint32_t kShaderHashSeed = 0x8F37154Bu;

/// xxHash32 of a keyword set's 32 bytes with the shader seed.
struct ShaderKeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& set) const;
};

class ShaderProgram
{
public:
    enum FindStatus : int
    {
        kFindFound = 0,  // a choice (possibly null: no variant fits)
        kFindFailed = 2, // the chosen variant's GPU program failed; its sets were excluded
    };

    ShaderProgram(MemLabelId label, int capacity, int stage);
    /// The stage's program from its parsed variants: each that can run on the device, the first
    /// with its GPU program made at once (ShaderBuilder.cpp). Allocated with kMemShader, one
    /// reference; may hold no variant.
    static ShaderProgram* CreateFromSerialized(const SerializedProgram& source, int stage, int32_t gpuProgramID,
        UsedPropertyList& usedProperties, const Shader& shader);
    /// Destroys every variant (and retired one); called by Release, owners release instead.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Drops a reference; the last one destroys the program and frees it with its label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    /// Adds a variant the program now owns: kept when it has no GPU program yet, when its program
    /// is supported or on the null device; otherwise its keyword set is excluded and it is destroyed.
    void AddSubProgram(SubProgram* subProgram);
    bool IsUsable() const;
    void UpdateShadowVariantsFlag();
    bool HasShadowVariants() const { return m_HasShadowVariants; }

    void AddExcludedKeywordSet(const ShaderKeywordSet& set);
    /// Appends every excluded set to `out`.
    void CopyExcludedKeywordSets(dynamic_array<ShaderKeywordSet>& out) const;
    size_t GetExcludedKeywordSetCount() const;
    /// True when a variant's keyword set equals one of the list.
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const;
    /// Empties the cache and removes every variant whose set is in the list.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);
    /// The best variant by match score that is not excluded, or null.
    SubProgram* ChooseVariant(const ShaderKeywordSet& requested) const;
    /// The cached or chosen variant (its GPU program made on first use). When that program fails,
    /// the requested set (and with `failedOut` the variant's own set, copied there) is excluded and
    /// `status` is kFindFailed; nothing is cached then.
    SubProgram* FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet* failedOut, int& status);

    int GetSubProgramCount() const;
    SubProgram* GetSubProgram(int index) const;
    /// The cached choices (null ones included); for tests and diagnostics.
    size_t GetCacheSize() const;

    int GetStage() const { return m_Stage; }
    int32_t m_GpuProgramID = -1;

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    // Removed variants may still be bound by a thread that chose them before the removal: they are
    // destroyed with the program.
    dynamic_array<SubProgram*> m_RetiredSubPrograms;
    google::dense_hash_map<ShaderKeywordSet, SubProgram*, ShaderKeywordSetHash> m_Cache;
    mutable ReadWriteSpinLock m_CacheLock;
    dynamic_array<ShaderKeywordSet> m_ExcludedKeywordSets;
    mutable ReadWriteSpinLock m_ExcludedLock;
    int32_t m_Stage;
    bool m_Usable = false;
    bool m_HasShadowVariants = false;
};

/// The hash of the values the pass's chosen variants read from `sheet`, for the keyword set;
/// `passIdentity` stands for the pass (ShaderPass::ComputeVariantValuesHash uses its address).
uint32_t ComputeVariantValuesHashForIdentity(uint64_t passIdentity, const ShaderPass& pass, const ShaderKeywordSet& keywords,
    const ShaderPropertySheet& sheet);
/// 0 for an empty list; else the hash of each property's float (first sheet, second sheet, then
/// the built-ins).
uint32_t ComputeStatePropertiesHash(const dynamic_array<int32_t>& propertyIds, const ShaderPropertySheet* first,
    const ShaderPropertySheet* second);
