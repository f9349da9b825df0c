/*
 * Chooses the sub-program each shader stage runs for a set of keywords and keeps those choices for
 * reuse. ShaderState asks the program in each of its stage slots for a variant; the program
 * answers from its cache or picks the best match and has its GPU program made. When that fails,
 * the keyword sets are excluded in all stages, matching variants are removed and the selection
 * starts over, ending in the error shader's programs if nothing works. A global generation
 * counter, raised whenever variants, exclusions or slots change, outdates the choices
 * LastProgramChoice remembers. The hashes at the end condense the property values that chosen
 * variants or the render state read.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstring>
#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace ShaderProgramDetail
{
// Counts failures over a whole selection, not per stage: the tenth one gives up.
constexpr int kMaxSelectRetries = 10;
// The program type of GPU programs that only stand in for a missing vertex stage.
constexpr int kFragmentOnlyImplementationKind = 6;
// Up to 499 values are gathered on the stack; from 500 on ComputeStatePropertiesHash uses a
// temporary heap array.
constexpr size_t kStackStateIds = 499;

// The key that marks empty slots in a program's cache. A real request can equal it, so FindVariant
// and SelectProgramsUncached both test for it before they store anything.
ShaderKeywordSet AllBitsSet()
{
    ShaderKeywordSet set;
    for (uint64_t& word : set.m_Bits)
        word = ~uint64_t(0);
    return set;
}

bool IsNullRenderer()
{
    // Having no device at all counts as the null renderer.
    GfxDevice* device = GetGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

// With the null renderer every choice passes, so selection does not end in exclusions just because
// no GPU program is supported.
bool IsUsableChoice(const SubProgram& subProgram)
{
    return subProgram.HasSupportedGpuProgram() || IsNullRenderer();
}

bool Contains(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& s : sets)
        if (s == set)
            return true;
    return false;
}

// The first sub-program of each stage of the error shader's first pass, GPU programs ensured.
void ErrorPrograms(SubProgram* out[ShaderState::kStageCount])
{
    // The slots are cleared first because the early return below and skipped stages leave them as
    // they are; callers must expect null entries.
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
        out[stage] = nullptr;
    Shader* errorShader = Shader::GetErrorShader();
    RuntimeShader* form = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    SubShader* subShader = form != nullptr ? form->GetActiveSubShader() : nullptr;
    ShaderPass* pass = subShader != nullptr ? subShader->GetPass(0) : nullptr;
    if (pass == nullptr)
        return;
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        ShaderProgram* program = pass->GetState().GetProgram(stage);
        if (program == nullptr || program->GetSubProgramCount() == 0)
            continue;
        SubProgram* subProgram = program->GetSubProgram(0);
        subProgram->EnsureGpuProgram();
        out[stage] = subProgram;
    }
}
// Starts at 1: a remembered generation of 0 never matches.
std::atomic<uint32_t> g_ChoiceGeneration{1};
} // namespace ShaderProgramDetail

void InvalidateShaderProgramChoices()
{
    // Zero is skipped when the count wraps.
    if (ShaderProgramDetail::g_ChoiceGeneration.fetch_add(1, std::memory_order_acq_rel) == 0xFFFFFFFFu)
        ShaderProgramDetail::g_ChoiceGeneration.fetch_add(1, std::memory_order_acq_rel);
}

LastProgramChoice::~LastProgramChoice()
{
    for (Record* record : m_Records)
        ONDREL_DELETE(record, kMemShader);
}

namespace ShaderProgramDetail
{
// Compares pointers, not what they point to: a sub-program that now has another GPU program gives
// a different binding even though the sub-program is the same.
bool SameBinding(const ShaderStageBinding& a, const ShaderStageBinding& b)
{
    return std::equal(a.gpuPrograms, a.gpuPrograms + kGfxShaderStageCount, b.gpuPrograms) &&
        std::equal(a.parameters, a.parameters + kGfxShaderStageCount, b.parameters) && a.vertexChannels == b.vertexChannels &&
        a.anyGpuProgram == b.anyGpuProgram;
}
} // namespace ShaderProgramDetail

// Remembers a finished choice for readers that take no lock. Apart from its generation, a record
// is not changed once published and is freed only with this object, so a reader may go on using an
// older one.
void LastProgramChoice::Write(const ShaderKeywordSet& requested, uint32_t generation, SubProgram* const chosen[kStageCount])
{
    bool idle = false;
    // Only one thread writes at a time. The others return instead of waiting, since losing an
    // entry only costs another selection later. The plain load first avoids the costlier exchange
    // while a writer is busy.
    if (m_Writing.load(std::memory_order_relaxed) || !m_Writing.compare_exchange_strong(idle, true, std::memory_order_acquire))
        return;
    ShaderStageBinding binding;
    binding.Gather(chosen);
    Record* record = nullptr;
    // An equal record is reused by giving it the new generation, so repeated invalidations that
    // lead to the same choice do not use up the table.
    for (Record* candidate : m_Records)
        if (candidate->keywords == requested && std::equal(chosen, chosen + kStageCount, candidate->programs) &&
            ShaderProgramDetail::SameBinding(candidate->binding, binding))
        {
            record = candidate;
            break;
        }
    // When the table is full and nothing matches, the record stays null and the current one is
    // cleared below: the choice is not remembered, and readers are not left with one for other
    // keywords.
    if (record == nullptr && m_Records.size() < kMaxRecords)
    {
        record = ONDREL_NEW(Record, kMemShader)();
        record->keywords = requested;
        std::copy(chosen, chosen + kStageCount, record->programs);
        record->binding = binding;
        m_Records.push_back(record);
    }
    if (record != nullptr)
    {
        // A reader that still sees the old generation only misses the record.
        record->generation.store(generation, std::memory_order_relaxed);
        // The release store comes after the record is filled, so a reader that loads the pointer
        // with acquire sees complete contents.
        m_Current.store(record, std::memory_order_release);
    }
    else
        m_Current.store(nullptr, std::memory_order_release);
    m_Writing.store(false, std::memory_order_release);
}

// Collects what binding needs from the chosen sub-programs. The parameters are addresses inside
// those sub-programs, so a binding is valid only while they live.
void ShaderStageBinding::Gather(SubProgram* const programs[kGfxShaderStageCount])
{
    anyGpuProgram = false;
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        const SubProgram* program = programs[stage];
        gpuPrograms[stage] = program != nullptr ? program->GetGpuProgram() : nullptr;
        parameters[stage] = program != nullptr ? &program->GetParameters() : nullptr;
        anyGpuProgram |= gpuPrograms[stage] != nullptr;
    }
    const SubProgram* vertex = programs[kShaderStageVertex];
    // Without a vertex sub-program all bits are set, the -1 that ApplyPass documents.
    vertexChannels = vertex != nullptr ? vertex->GetSourceChannels() : 0xFFFFFFFFu;
}

size_t ShaderKeywordSetHash::operator()(const ShaderKeywordSet& set) const
{
    return XXH32(set.m_Bits, sizeof(set.m_Bits), kShaderHashSeed);
}

// The sub-program and keyword lists are parallel: entry i of one belongs to entry i of the other,
// so both must change together under the cache lock.
ShaderProgram::ShaderProgram(MemLabelId label, int capacity, int stage)
    : m_Label(label)
    , m_SubPrograms(kMemDynamicArray)
    , m_VariantKeywords(kMemDynamicArray)
    , m_RetiredSubPrograms(kMemDynamicArray)
    , m_ExcludedKeywordSets(kMemDynamicArray)
    , m_Stage(stage)
{
    if (capacity > 0)
    {
        m_SubPrograms.reserve(static_cast<size_t>(capacity));
        m_VariantKeywords.reserve(static_cast<size_t>(capacity));
    }
    // The hash map needs its empty key before the first lookup or insert, and that key may never
    // be inserted.
    m_Cache.set_empty_key(ShaderProgramDetail::AllBitsSet());
}

ShaderProgram::~ShaderProgram()
{
    for (SubProgram* subProgram : m_SubPrograms)
        delete subProgram;
    // Removed variants are still owned here and are freed only now.
    for (SubProgram* subProgram : m_RetiredSubPrograms)
        delete subProgram;
}

void ShaderProgram::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label is copied out first because it lives in the object being destroyed.
        const MemLabelId label = m_Label;
        ONDREL_DELETE(this, label);
    }
}

// Takes ownership. A variant without a GPU program yet is kept and judged when FindVariant first
// picks it; one whose GPU program exists but is unsupported is deleted, and its keywords are
// excluded.
void ShaderProgram::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    // Set even if the variant is then rejected; IsUsable therefore also requires a non-empty list.
    m_Usable = true;
    if (subProgram->GetGpuProgram() == nullptr || subProgram->HasSupportedGpuProgram() || ShaderProgramDetail::IsNullRenderer())
    {
        {
            ReadWriteSpinLock::AutoWriteLock lock(m_CacheLock);
            m_SubPrograms.push_back(subProgram);
            m_VariantKeywords.push_back(subProgram->GetKeywords());
        }
        InvalidateShaderProgramChoices();
        return;
    }
    AddExcludedKeywordSet(subProgram->GetKeywords());
    delete subProgram;
}

bool ShaderProgram::IsUsable() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    return m_Usable && !m_SubPrograms.empty();
}

void ShaderProgram::UpdateShadowVariantsFlag()
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    bool shadows = false;
    for (const ShaderKeywordSet& set : m_VariantKeywords)
        shadows = shadows || set.IsEnabled(kKeywordShadowsDepth) || set.IsEnabled(kKeywordShadowsScreen) || set.IsEnabled(kKeywordShadowsCube);
    m_HasShadowVariants = shadows;
}

// Takes the excluded lock for writing, so it must not be called while this thread holds that lock.
// A set already listed changes nothing and leaves remembered choices valid.
void ShaderProgram::AddExcludedKeywordSet(const ShaderKeywordSet& set)
{
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_ExcludedLock);
        if (ShaderProgramDetail::Contains(m_ExcludedKeywordSets, set))
            return;
        m_ExcludedKeywordSets.push_back(set);
    }
    InvalidateShaderProgramChoices();
}

// Appends to the list and keeps what it already holds, without looking for duplicates.
void ShaderProgram::CopyExcludedKeywordSets(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_ExcludedLock);
    for (const ShaderKeywordSet& set : m_ExcludedKeywordSets)
        out.push_back(set);
}

size_t ShaderProgram::GetExcludedKeywordSetCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_ExcludedLock);
    return m_ExcludedKeywordSets.size();
}

bool ShaderProgram::HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    for (const ShaderKeywordSet& variant : m_VariantKeywords)
        if (ShaderProgramDetail::Contains(sets, variant))
            return true;
    return false;
}

// Takes every variant whose keywords equal one of the sets out of the choice. The lists are
// reordered by this, so an index for GetSubProgram does not stay valid across a call.
void ShaderProgram::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    InvalidateShaderProgramChoices();
    ReadWriteSpinLock::AutoWriteLock lock(m_CacheLock);
    // Cached answers may point to variants about to go, so the whole cache is dropped.
    m_Cache.clear();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_VariantKeywords.size();)
        {
            if (m_VariantKeywords[i] != set)
            {
                ++i;
                continue;
            }
            // Retired rather than deleted, because remembered choices and callers of FindVariant
            // may still hold the pointer.
            m_RetiredSubPrograms.push_back(m_SubPrograms[i]);
            // The last entry fills the gap and i stays put, so the moved entry is tested too:
            // removing B from A, B, C gives A, C and looks at C next.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

// Both locks are held so that the lists and the exclusions match during the search, and the index
// found in the keyword list fits the sub-program list. The cache lock is taken before the excluded
// lock; code that needs both must keep that order.
SubProgram* ShaderProgram::ChooseVariant(const ShaderKeywordSet& requested) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    ReadWriteSpinLock::AutoReadLock excludedLock(m_ExcludedLock);
    const int index = FindBestMatchingKeywordSet(m_VariantKeywords.data(), m_VariantKeywords.size(), requested, m_ExcludedKeywordSets.data(),
        m_ExcludedKeywordSets.size());
    return index >= 0 ? m_SubPrograms[static_cast<size_t>(index)] : nullptr;
}

// Returns the variant for the keywords, or null with status kFindFound when none matches. With
// kFindFailed the returned sub-program has no usable GPU program, so callers must check the status
// before binding it.
SubProgram* ShaderProgram::FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet* failedOut, int& status)
{
    status = kFindFound;
    // The all-bits set is the cache's empty key: such a request is answered without the cache.
    const bool cacheable = requested != ShaderProgramDetail::AllBitsSet();
    {
        ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
        if (m_GpuProgramID == -1 && m_SubPrograms.empty())
            return nullptr;
        // No shader-compiler extension is registered, so a cached choice is always reusable.
        if (cacheable)
        {
            auto it = m_Cache.find(requested);
            // The stored answer may be null: a request that matched nothing is remembered as well
            // and is not searched again.
            if (it != m_Cache.end())
                return it->second;
        }
    }
    SubProgram* choice = ChooseVariant(requested);
    if (choice != nullptr)
    {
        // Runs with no lock of this program held, so other threads can go on choosing while the
        // GPU program is made. Two threads may get here with the same request; the second insert
        // below then leaves the first entry in place.
        choice->EnsureGpuProgram();
        if (!ShaderProgramDetail::IsUsableChoice(*choice))
        {
            // A failure is not cached. The request is excluded, and the variant's own keywords
            // too, but only if the caller asked for them through failedOut.
            AddExcludedKeywordSet(requested);
            if (failedOut != nullptr)
            {
                AddExcludedKeywordSet(choice->GetKeywords());
                *failedOut = choice->GetKeywords();
            }
            status = kFindFailed;
            return choice;
        }
    }
    if (cacheable)
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_CacheLock);
        m_Cache.insert(std::make_pair(requested, choice));
    }
    return choice;
}

int ShaderProgram::GetSubProgramCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    return static_cast<int>(m_SubPrograms.size());
}

SubProgram* ShaderProgram::GetSubProgram(int index) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    return index >= 0 && static_cast<size_t>(index) < m_SubPrograms.size() ? m_SubPrograms[static_cast<size_t>(index)] : nullptr;
}

// Counts requests answered so far, including those answered with null.
size_t ShaderProgram::GetCacheSize() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CacheLock);
    return m_Cache.size();
}

// ---------------------------------------------------------------------------------------------
// Program slots of a pass state

void ShaderState::SetProgram(int stage, ShaderProgram* program)
{
    // Null is ignored, so a slot cannot be emptied through this function.
    if (program == nullptr || stage < 0 || stage >= kStageCount)
        return;
    InvalidateShaderProgramChoices();
    if (!program->IsUsable())
    {
        // The slot keeps its former program, but the state stays marked: setting a usable program
        // later does not clear the flag.
        m_Unusable = true;
        return;
    }
    MergeMissingVariants(*program);
    // The new reference is taken before the old one is dropped, so setting the program already in
    // the slot cannot free it.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->UpdateShadowVariantsFlag();
}

void ShaderState::MergeMissingVariants(ShaderProgram& program)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_MissingLock);
    program.CopyExcludedKeywordSets(m_MissingVariants);
}

// True when some stage still holds a variant that a stage has reported as excluded. It holds the
// missing lock while each program takes its cache lock.
bool ShaderState::HasMissingVariantConflict() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_MissingLock);
    if (m_MissingVariants.empty())
        return false;
    for (ShaderProgram* program : m_Programs)
        if (program != nullptr && program->HasVariantIn(m_MissingVariants))
            return true;
    return false;
}

void ShaderState::RemoveMissingVariants()
{
    if (!HasMissingVariantConflict())
        return;
    // Works on a copy so that the missing lock is free again before the programs take their cache
    // locks for writing.
    dynamic_array<ShaderKeywordSet> missing(kMemTempAlloc);
    {
        ReadWriteSpinLock::AutoReadLock lock(m_MissingLock);
        missing = m_MissingVariants;
    }
    for (ShaderProgram* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(missing);
        // One stage that loses its last variant makes the whole state unusable.
        if (!program->IsUsable())
            m_Unusable = true;
    }
}

// Counts entries, not distinct sets: merging the same program twice lists its exclusions twice.
size_t ShaderState::GetMissingVariantCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_MissingLock);
    return m_MissingVariants.size();
}

// Fills out with one sub-program per stage, null for a stage without a program or match. The
// generation is the caller's and is not read again here, so a change counted after the caller took
// it leaves the remembered choice outdated.
void ShaderState::SelectProgramsUncached(
    Shader* shader, const ShaderPass& pass, const ShaderPassContext& context, uint32_t generation, SubProgram* out[kStageCount])
{
    (void)pass;
    const ShaderKeywordSet& requested = context.keywords;
    int retries = 0;
    bool retried = false;
    bool giveUp = false;
    bool useErrorPrograms = false;
    for (;;)
    {
        ShaderKeywordSet failed;
        for (int stage = 0; stage < kStageCount; ++stage)
        {
            out[stage] = nullptr;
            if (m_Programs[stage] == nullptr)
                continue;
            int status = ShaderProgram::kFindFound;
            out[stage] = m_Programs[stage]->FindVariant(requested, &failed, status);
            if (status != ShaderProgram::kFindFailed)
                continue;
            // Stages must agree on what is excluded, so a failure in one is passed on to all and
            // the picks made so far are dropped. If stage 0 succeeded and stage 1 fails, both
            // slots become null and stage 0 chooses again.
            for (int other = 0; other < kStageCount; ++other)
            {
                if (m_Programs[other] == nullptr)
                    continue;
                m_Programs[other]->AddExcludedKeywordSet(requested);
                m_Programs[other]->AddExcludedKeywordSet(failed);
                out[other] = nullptr;
            }
            ++retries;
            retried = true;
            if (retries < ShaderProgramDetail::kMaxSelectRetries)
                stage = -1; // the loop's increment starts again at stage 0
            else
                giveUp = true;
        }
        // No stage failed in any round, so the picks stand.
        if (!retried)
            break;
        for (ShaderProgram* program : m_Programs)
            if (program != nullptr)
                MergeMissingVariants(*program);
        if (HasMissingVariantConflict())
        {
            // The picks in out may be among the variants removed here, so the next round chooses
            // every stage afresh.
            RemoveMissingVariants();
            if (m_Unusable)
                giveUp = true;
            // Each round removes at least one variant, so this ends before the variants do.
            if (retries < ShaderProgramDetail::kMaxSelectRetries && !giveUp)
                continue;
            useErrorPrograms = true;
            break;
        }
        if (m_Unusable || giveUp)
            useErrorPrograms = true;
        break;
    }

    if (!useErrorPrograms)
    {
        const SubProgram* fragment = out[kShaderStageFragment];
        const GpuProgram* fragmentProgram = fragment != nullptr ? fragment->GetGpuProgram() : nullptr;
        if (out[kShaderStageVertex] != nullptr || fragmentProgram == nullptr ||
            fragmentProgram->GetImplementationKind() != ShaderProgramDetail::kFragmentOnlyImplementationKind)
        {
            // The all-bits set is never cached by the programs, so it is not remembered either.
            if (!retried && requested != ShaderProgramDetail::AllBitsSet())
                m_LastChoice.Write(requested, generation, out);
            return;
        }
    }
    ShaderProgramDetail::ErrorPrograms(out);
    // After failures the shader is queued for revalidation; if nothing failed but the combination
    // was refused, it is queued for a reset to the error shader.
    if (retried)
        Shader::QueueRevalidation(shader);
    else
        Shader::QueueResetToErrorShader(shader);
}

// ---------------------------------------------------------------------------------------------
// Hashes

uint32_t ComputeVariantValuesHashForIdentity(uint64_t passIdentity, const ShaderPass& pass, const ShaderKeywordSet& keywords,
    const ShaderPropertySheet& sheet)
{
    // The identity and keywords lead the buffer, so equal property values under another identity
    // or keyword set hash different bytes. Variants follow in stage order.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(sizeof(passIdentity) + sizeof(keywords.m_Bits));
    std::memcpy(buffer.data(), &passIdentity, sizeof(passIdentity));
    std::memcpy(buffer.data() + sizeof(passIdentity), keywords.m_Bits, sizeof(keywords.m_Bits));
    for (int stage = 0; stage < ShaderState::kStageCount; ++stage)
    {
        ShaderProgram* program = pass.GetState().GetProgram(stage);
        if (program == nullptr)
            continue;
        int status = ShaderProgram::kFindFound;
        // Looking up a variant can make its GPU program and add an exclusion, even though the pass
        // is const here.
        if (SubProgram* variant = program->FindVariant(keywords, nullptr, status))
            variant->GetParameters().PrepareSheetValues(buffer, sheet);
    }
    return XXH32(buffer.data(), buffer.size(), kShaderHashSeed);
}

// The hash depends on the order of the ids: three ids hash 12 bytes, one float each in list order.
// An empty list gives 0 without hashing.
uint32_t ComputeStatePropertiesHash(const dynamic_array<int32_t>& propertyIds, const ShaderPropertySheet* first,
    const ShaderPropertySheet* second)
{
    if (propertyIds.empty())
        return 0;
    float stackValues[ShaderProgramDetail::kStackStateIds];
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* values = stackValues;
    if (propertyIds.size() > ShaderProgramDetail::kStackStateIds)
    {
        heapValues.resize_uninitialized(propertyIds.size());
        values = heapValues.data();
    }
    for (size_t i = 0; i < propertyIds.size(); ++i)
    {
        FastPropertyName name;
        name.index = propertyIds[i];
        const ShaderValueRef ref = GetShaderFloatValue(first, second, name);
        // A property with no value counts as 0, so it hashes the same as one explicitly set to 0.
        float value = 0.0f;
        if (ref.value != nullptr)
            std::memcpy(&value, ref.value, sizeof(value));
        values[i] = value;
    }
    return XXH32(values, propertyIds.size() * sizeof(float), kShaderHashSeed);
}
