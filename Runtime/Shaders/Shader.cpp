/*
 * Runs the life of a shader object: a load marks the build as pending, the build turns the parsed
 * form into a runtime form, and a failed build leaves the shader pointing at the default form. The
 * default form is one object shared by many shaders through plain pointers, so an ownership flag
 * in each shader decides who destroys a form, and the default form is freed after its users have
 * let go. Failures found while drawing are queued as instance ids under a lock and repaired later
 * in one pass, which prunes subshaders, switches shaders to the default form and then updates the
 * materials.
 */
#include "Runtime/Shaders/Shader.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The constant exists for its initializer, which attaches the factory and the object size to the
// class during static initialization.
const bool kShaderAttached =
    AttachClassImplementation(ClassType::Shader, ClassImplementation{&Shader::Produce, static_cast<int32_t>(sizeof(Shader)), nullptr, nullptr, nullptr});
} // namespace

namespace ShaderDetail
{
// Plain pointers that own nothing; the destructor of the shader they name resets them to null.
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
// The error shader's runtime form, owned here once the error shader hands it over: shaders that
// run as the error shader point at it, so it outlives the error shader object until graphics
// shutdown.
RuntimeShader* g_DefaultRuntimeShader = nullptr;
int32_t g_GlobalMaximumLOD = INT_MAX;
bool g_GlobalMaximumLODReady = false;
ScriptedPassActivation g_LastScriptedPass;

// Renderer kind to shader compiler platform (21: none).
const uint32_t kRendererToShaderCompilerPlatform[kRendererToShaderCompilerPlatformCount] = {
    21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 10, 11, 12, 21, 14, 15, 4, 16, 17, 18, 19, 20};

// Pass application queues from job threads too, so the lists have a lock of their own.
struct DeferredShaderLists
{
    Mutex mutex;
    dynamic_array<int32_t> resets{kMemShader};
    dynamic_array<int32_t> revalidations{kMemShader};
};

// A function-local static is built on first use, so the lists exist even for a caller that runs
// during the static initialization of another source file.
DeferredShaderLists& GetDeferredLists()
{
    static DeferredShaderLists lists;
    return lists;
}

// Stores the instance id and not the pointer, so a shader destroyed before the repair leaves a
// stale number and not a dangling pointer. Duplicates are kept, and the repair tolerates them. The
// list must be one of the two that this mutex guards.
void Queue(dynamic_array<int32_t>& list, const Shader* shader)
{
    DeferredShaderLists& lists = GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    list.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

// Copies under the lock, so the caller can walk the result while other threads go on queuing.
dynamic_array<int32_t> Copy(const dynamic_array<int32_t>& list)
{
    DeferredShaderLists& lists = GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    dynamic_array<int32_t> copy(kMemTempAlloc);
    copy.assign(list.begin(), list.end());
    return copy;
}

// Gives the memory back at runtime cleanup, because the static itself lives until the process
// exits. The lists stay usable afterwards, just empty.
void FreeDeferredLists(void*)
{
    DeferredShaderLists& lists = GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    lists.resets.clear_and_free();
    lists.revalidations.clear_and_free();
}

RegisterRuntimeInitializeAndCleanup s_DeferredListsRegistration(nullptr, &FreeDeferredLists, 0);

// Builds the value from single bytes, so neither the alignment of the address nor the byte order
// of the machine matters. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}

void InitializeGlobalMaximumLOD()
{
    // The flag makes repeated calls cheap: constructors come here for as long as no error shader
    // is known. UnloadDefaultShaders clears it, so the limit is set afresh after a restart of
    // graphics.
    if (g_GlobalMaximumLODReady)
        return;
    g_GlobalMaximumLOD = INT_MAX;
    g_GlobalMaximumLODReady = true;
}

// The live shader of an instance id (loading it when stored), or null for another class.
Shader* ResolveShader(int32_t instanceID)
{
    Object* object = PPtr<Object>(instanceID).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
}

Shader* LoadBuiltinShader(const char* name)
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* found = resources != nullptr ? resources->GetResource(&ClassType::Shader, name) : nullptr;
    return found != nullptr ? static_cast<Shader*>(found) : nullptr;
}
} // namespace ShaderDetail

std::atomic<uint32_t> Shader::s_DestroyedShaderCount{0};

uint32_t GetShaderCompilerPlatformForRenderer(int renderer)
{
    // The index is checked on both sides before the table is read: kind 11 gives platform 9, while
    // -1 and 24 give the none value.
    if (renderer < 0 || renderer >= kRendererToShaderCompilerPlatformCount)
        return kShaderCompilerPlatformNone;
    return ShaderDetail::kRendererToShaderCompilerPlatform[renderer];
}

ScriptedPassActivation& GetLastScriptedPassActivation()
{
    return ShaderDetail::g_LastScriptedPass;
}

// ---------------------------------------------------------------------------------------------
// The object

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label), m_ShaderName(kMemString), m_ProgramData(kMemDynamicArray), m_Dependencies(kMemShader)
{
    using namespace ShaderDetail;
    if (g_ErrorShader == nullptr)
        InitializeGlobalMaximumLOD();
    // Taken over without ownership, since m_OwnsRuntimeShader starts false. It is null when no
    // default form exists yet.
    m_RuntimeShader = g_DefaultRuntimeShader;
    m_ParsedForm = ONDREL_NEW(SerializedShader, kMemShader)();
    if (mode != kCreateObjectFromLoadingThread)
        ResolveRuntimeShader();
}

Shader::~Shader()
{
    using namespace ShaderDetail;
    // Relaxed order is enough because the counter guards no other data. It rises before the
    // teardown begins.
    s_DestroyedShaderCount.fetch_add(1, std::memory_order_relaxed);
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
    // Does nothing more when CleanupOnMainThread already ran, since that leaves both the form and
    // the parsed form null.
    DropRuntimeShader();
    if (m_ParsedForm != nullptr)
        ONDREL_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
}

const TypeRecord* Shader::GetType() const
{
    return &ClassType::Shader;
}

Object* Shader::Produce(MemLabelId label, ObjectCreationMode mode)
{
    return ONDREL_NEW(Shader, label)(label, mode);
}

const char* Shader::GetName() const
{
    return GetShaderName().c_str();
}

void Shader::SetName(const char* name)
{
    SetShaderName(name);
}

void Shader::CleanupOnMainThread()
{
    // Must come while the instance id still identifies this shader, because the record is matched
    // by id.
    InvalidateScriptedPassActivation();
    DropRuntimeShader();
    if (m_ParsedForm != nullptr)
        ONDREL_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    // The shader's own forms are gone by now, so a material that looks at it during the
    // replacement finds no runtime form to use.
    Material::ReplaceDestroyedShader(this);
    Super::CleanupOnMainThread();
}

void Shader::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    BuildIfNeeded();
}

void Shader::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    // A shader that already has a form of its own keeps it, and no build is marked. When no
    // default form exists both sides are null, so a shader loaded before any error shader is
    // marked as pending too.
    if (m_RuntimeShader != ShaderDetail::g_DefaultRuntimeShader)
        return;
    // Cleared by hand, without destroying anything: at this point the form is the shared default
    // one or null. The null form together with the pending flag makes AfterLoad start the build.
    m_RuntimeShader = nullptr;
    m_OwnsRuntimeShader = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_BuildPending = true;
}

void Shader::DropRuntimeShader()
{
    // The flag is what protects the shared default form: a shader that merely points at it drops
    // the pointer and leaves the object to the others. The shadow-caster pass is forgotten as
    // well, because it points into the form.
    if (m_OwnsRuntimeShader && m_RuntimeShader != nullptr)
        ONDREL_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
    m_OwnsRuntimeShader = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::RunAsDefaultShader()
{
    DropRuntimeShader();
    m_RuntimeShader = ShaderDetail::g_DefaultRuntimeShader;
}

void Shader::InvalidateScriptedPassActivation() const
{
    ScriptedPassActivation& last = ShaderDetail::g_LastScriptedPass;
    // An id of 0 means that no activation is recorded. The id stays in the record and just the
    // result turns invalid.
    if (last.shaderInstanceID != 0 && last.shaderInstanceID == GetInstanceID())
        last.result = -1;
}

void Shader::SetRuntimeShader(RuntimeShader* form)
{
    // Without this check, installing the form already in use would destroy it first and then keep
    // a pointer to freed memory.
    if (form == m_RuntimeShader)
        return;
    DropRuntimeShader();
    m_RuntimeShader = form;
    m_OwnsRuntimeShader = form != nullptr && form != ShaderDetail::g_DefaultRuntimeShader;
}

// ---------------------------------------------------------------------------------------------
// Building

void Shader::BuildIfNeeded()
{
    // A shader under construction is reached again through a fallback, UsePass or dependency
    // cycle: the lookup then finds no runtime form instead of building without end.
    if (m_Building)
        return;
    // A form that exists and no pending load means there is nothing to do. A pending load goes on
    // even if a form is present, and the build then replaces that form.
    if (!m_BuildPending && m_RuntimeShader != nullptr)
        return;
    // The parsed form is built once; a shader whose build already failed stays as it is.
    if (!m_BuildPending && m_ParsedForm == nullptr)
        return;
    BuildRuntimeShader();
    ResolveRuntimeShader();
}

void Shader::BuildRuntimeShader()
{
    using namespace ShaderDetail;
    // Cleared before the work starts, so a failed build does not leave the shader pending and is
    // not tried again on the next lookup.
    m_BuildPending = false;
    m_Building = true;
    InvalidateScriptedPassActivation();
    // Null while building, so that a lookup that comes back here sees no form.
    DropRuntimeShader();
    // Set before the form is created, so the warning below already carries the parsed name. An
    // empty parsed name leaves the name given by SetName in place.
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        m_ShaderName = m_ParsedForm->m_Name.c_str();

    RuntimeShader* built = nullptr;
    if (m_ParsedForm != nullptr)
        built = RuntimeShader::CreateChecked(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, *this);

    // Freed on success and on failure alike, which is why a build can happen once per load.
    // Nothing in the runtime form may point into the parsed form or the program data after this.
    if (m_ParsedForm != nullptr)
        ONDREL_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    m_ProgramData.clear_and_free();
    m_Building = false;

    if (built != nullptr)
    {
        m_RuntimeShader = built;
        m_OwnsRuntimeShader = true;
        return;
    }
    PrintfConsole("WARNING: Shader ");
    PrintfConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
    // The ownership flag is still false from DropRuntimeShader, as the shared form requires.
    // Without an error shader this is null and the shader is left without a form.
    m_RuntimeShader = g_DefaultRuntimeShader;
}

void Shader::ResolveRuntimeShader()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    // Resolving comes before the search for the shadow-caster pass, so the search sees the form in
    // its resolved state.
    m_RuntimeShader->Resolve(this);
    FindShadowCasterPass();
}

void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPassIndex = 0;
    m_ShadowCasterPass = m_RuntimeShader != nullptr ? m_RuntimeShader->FindShadowCasterPass(m_ShadowCasterPassIndex) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Accessors

bool Shader::IsSupported() const
{
    // Just a pointer comparison, so a true result does not promise that there is a form.
    return m_RuntimeShader != ShaderDetail::g_DefaultRuntimeShader;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

ShaderPass* Shader::GetShadowCasterPass(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    const SubShader* subShader = m_RuntimeShader != nullptr ? m_RuntimeShader->GetSubShader(subShaderIndex) : nullptr;
    if (subShader == nullptr || !subShader->CastsShadows())
        return nullptr;
    // The subshader's own pass is preferred. An index below 0 means it has none, and the
    // shader-wide pass found by FindShadowCasterPass is returned instead, with its index, which
    // may belong to another subshader.
    if (subShader->GetShadowCasterPassIndex() >= 0)
    {
        passIndex = subShader->GetShadowCasterPassIndex();
        return subShader->GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int Shader::GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const SubShader::TagMap& tags = m_RuntimeShader->GetSubShader(i)->GetTags();
        auto it = tags.find(tagID);
        if (it != tags.end() && it->second == valueID)
            return i;
    }
    return -1;
}

// The returned pointer leads into the program data itself, so it is valid until the build frees
// that data. Failure leaves it null with length 0, because both are reset first.
bool Shader::GetProgramDataBlob(uint32_t index, const uint8_t*& data, uint32_t& length) const
{
    using namespace ShaderDetail;
    data = nullptr;
    length = 0;
    const uint64_t size = m_ProgramData.size();
    if (size < 4)
        return false;
    const uint8_t* bytes = m_ProgramData.data();
    const uint32_t count = LoadWord(bytes);
    if (index >= count)
        return false;
    // The whole table and the entry it names must lie inside the data.
    if (4 + uint64_t(count) * 8 > size)
        return false;
    // The pairs follow the 4-byte count, 8 bytes each. With a count of 2 the table ends at byte
    // 20, and entry 1 has its offset at byte 12 and its length at byte 16. Offsets count from the
    // start of the data, not from the end of the table.
    const uint64_t pair = 4 + uint64_t(index) * 8;
    const uint32_t offset = LoadWord(bytes + pair);
    const uint32_t entryLength = LoadWord(bytes + pair + 4);
    // Added in 64 bits, because two large 32-bit values could wrap to a small sum and pass the
    // test. An entry that ends exactly at the size is accepted.
    if (uint64_t(offset) + entryLength > size)
        return false;
    data = bytes + offset;
    length = entryLength;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The error and clear shaders

Shader* Shader::GetErrorShader()
{
    using namespace ShaderDetail;
    // A failed load is not remembered, so the next call tries again.
    if (g_ErrorShader != nullptr)
        return g_ErrorShader;
    if (Shader* found = LoadBuiltinShader("Internal-ErrorShader.shader"))
        SetErrorShader(found);
    return g_ErrorShader;
}

void Shader::FreeDefaultRuntimeShader()
{
    using namespace ShaderDetail;
    RuntimeShader* form = g_DefaultRuntimeShader;
    if (form == nullptr)
        return;
    // Shaders still pointing at the form would be left dangling: they go without a form.
    dynamic_array<int32_t> shaders(kMemTempAlloc);
    // The ids are collected first and looked up one by one in the map, so an id that no longer has
    // an object is skipped.
    Object::FindAllObjectsOfType(&ClassType::Shader, shaders);
    InstanceIDMap* map = GetInstanceIDMap();
    for (int32_t id : shaders)
    {
        Object* object = map != nullptr ? map->Find(id) : nullptr;
        Shader* shader = object != nullptr ? static_cast<Shader*>(object) : nullptr;
        if (shader != nullptr && shader->m_RuntimeShader == form)
            shader->DropRuntimeShader();
    }
    // Checked separately, so the error shader lets go even if the listing did not include it; a
    // second drop does no harm.
    if (g_ErrorShader != nullptr && g_ErrorShader->m_RuntimeShader == form)
        g_ErrorShader->DropRuntimeShader();
    // Cleared before the destruction, so no lookup can hand out the form while it goes away.
    g_DefaultRuntimeShader = nullptr;
    ONDREL_DELETE(form, kMemShader);
}

Shader* Shader::PeekErrorShader()
{
    return ShaderDetail::g_ErrorShader;
}

void Shader::SetErrorShader(Shader* shader)
{
    using namespace ShaderDetail;
    g_ErrorShader = shader;
    // The error shader changes even when the default form does not: a shader without a form, or
    // one that already runs as the default form, has nothing new to hand over.
    if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == g_DefaultRuntimeShader)
        return;
    // A previous default form (a test's earlier error shader) goes first, with every pointer to it.
    RuntimeShader* form = shader->m_RuntimeShader;
    shader->m_RuntimeShader = nullptr;
    FreeDefaultRuntimeShader();
    shader->m_RuntimeShader = form;
    g_ErrorShader = shader;
    g_DefaultRuntimeShader = form;
    // Ownership moves from the shader to the global pointer. If the flag stayed set, destroying
    // the error shader would free a form that other shaders still use.
    shader->m_OwnsRuntimeShader = false;
}

RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return ShaderDetail::g_DefaultRuntimeShader;
}

Shader* Shader::GetClearShader()
{
    using namespace ShaderDetail;
    if (g_ClearShader == nullptr)
        g_ClearShader = LoadBuiltinShader("Internal-Clear.shader");
    return g_ClearShader;
}

void Shader::LoadDefaultShaders()
{
    GetErrorShader();
}

void Shader::UnloadDefaultShaders()
{
    using namespace ShaderDetail;
    // Runs before the pointers are cleared, because it uses g_ErrorShader to make that shader drop
    // the form.
    FreeDefaultRuntimeShader();
    g_ErrorShader = nullptr;
    g_ClearShader = nullptr;
    g_GlobalMaximumLODReady = false;
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return ShaderDetail::g_GlobalMaximumLOD;
}

// ---------------------------------------------------------------------------------------------
// Deferred repair

void Shader::QueueResetToErrorShader(const Shader* shader)
{
    ShaderDetail::Queue(ShaderDetail::GetDeferredLists().resets, shader);
}

void Shader::QueueRevalidation(const Shader* shader)
{
    ShaderDetail::Queue(ShaderDetail::GetDeferredLists().revalidations, shader);
}

dynamic_array<int32_t> Shader::GetQueuedResets()
{
    return ShaderDetail::Copy(ShaderDetail::GetDeferredLists().resets);
}

dynamic_array<int32_t> Shader::GetQueuedRevalidations()
{
    return ShaderDetail::Copy(ShaderDetail::GetDeferredLists().revalidations);
}

void Shader::ClearDeferredQueues()
{
    ShaderDetail::DeferredShaderLists& lists = ShaderDetail::GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    lists.resets.clear();
    lists.revalidations.clear();
}

void Shader::ProcessDeferredShaderUpdates()
{
    using namespace ShaderDetail;
    // Take both lists at once: entries queued while this runs wait for the next call.
    dynamic_array<int32_t> revalidations(kMemTempAlloc);
    dynamic_array<int32_t> resets(kMemTempAlloc);
    {
        // The lock covers the copying and not the repairs. Those can load shaders and reach code
        // that queues entries, which would need the same mutex.
        DeferredShaderLists& lists = GetDeferredLists();
        Mutex::AutoLock lock(lists.mutex);
        if (lists.resets.empty() && lists.revalidations.empty())
            return;
        revalidations.assign(lists.revalidations.begin(), lists.revalidations.end());
        resets.assign(lists.resets.begin(), lists.resets.end());
        lists.revalidations.clear();
        lists.resets.clear();
    }

    for (int32_t id : revalidations)
    {
        // The id is resolved again here, so a shader that went away after it was queued is
        // skipped.
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == g_DefaultRuntimeShader)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // Pruning may have removed the subshader that holds this pass, so the stored pointer is
        // searched for again. A shader that had no such pass before cannot gain one by losing
        // subshaders.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        // Joins the resets of this same call, which is why revalidations run first. A shader with
        // two subshaders that loses both is switched to the default form below.
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
            resets.push_back(id);
    }

    for (int32_t id : resets)
    {
        Shader* shader = ResolveShader(id);
        // Also handles duplicates: after the first reset the shader already has the default form,
        // so a second entry for it does nothing.
        if (shader == nullptr || shader->m_RuntimeShader == g_DefaultRuntimeShader)
            continue;
        shader->InvalidateScriptedPassActivation();
        shader->RunAsDefaultShader();
    }

    // Comes after all switches, so the materials see the final forms. It runs even if the loops
    // skipped every entry.
    Material::ReplaceDestroyedShader(nullptr);
}
