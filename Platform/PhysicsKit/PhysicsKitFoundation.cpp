/*
 * Holds the kit's single foundation and single physics object, and routes kit and library memory
 * through the foundation's allocator. Blocks remember their allocator in a header, so freeing
 * needs no foundation. Materials live in a linked list owned by the physics object and stay there
 * until their last reference goes. Teardown runs in order: scenes and actors, then physics, then
 * the foundation; a release out of order is reported and refused. Tasks count references and are
 * submitted when the count reaches zero.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
Foundation* g_KitFoundation = nullptr;
Physics* g_KitPhysics = nullptr;

// Before every block: where it came from (null: the system heap) and the raw allocation.
struct alignas(16) KitBlockHeader
{
    // Kept per block because the foundation may have changed by the time the block is freed, so an
    // allocator must outlive the blocks it handed out.
    AllocatorCallback* owner;
    void* raw;
};
static_assert(sizeof(KitBlockHeader) == 16, "the header keeps blocks 16-byte aligned");

void* LibraryAllocate(size_t size, int alignment)
{
    return KitAllocate(size, alignment > 0 ? static_cast<size_t>(alignment) : 16, "library block", __FILE__, __LINE__);
}

void LibraryFree(void* pointer)
{
    KitFree(pointer);
}

// The library's allocations go through the kit from the first foundation on (and stay routed:
// a block allocated under one owner always returns to it).
void RouteLibraryAllocations()
{
    static bool s_Routed = false;
    if (s_Routed)
        return;
    btAlignedAllocSetCustomAligned(&LibraryAllocate, &LibraryFree);
    s_Routed = true;
}
} // namespace

// Returns memory aligned to at least 16 bytes, with the header directly in front of it. The
// alignment must be a power of two, since the rounding below uses a bit mask, and the raw block is
// taken to be 16-byte aligned.
void* KitAllocate(size_t size, size_t alignment, const char* typeName, const char* file, int line)
{
    if (alignment < 16)
        alignment = 16;
    // The extra alignment - 16 bytes cover the worst rounding. For 100 bytes at alignment 64 the
    // total is 100 + 16 + 48 = 164.
    const size_t total = size + sizeof(KitBlockHeader) + alignment - 16;
    AllocatorCallback* owner = g_KitFoundation != nullptr ? &g_KitFoundation->getAllocator() : nullptr;
    // The system heap path rounds the size up to a multiple of 16, as aligned_alloc may require:
    // 164 becomes 176.
    void* raw = owner != nullptr ? owner->allocate(total, typeName, file, line) : std::aligned_alloc(16, (total + 15) & ~size_t(15));
    if (raw == nullptr)
    {
        if (owner != nullptr)
            g_KitFoundation->error(kErrorOutOfMemory, file, line, "allocation of %zu bytes for %s failed", size, typeName);
        return nullptr;
    }
    uintptr_t user = reinterpret_cast<uintptr_t>(raw) + sizeof(KitBlockHeader);
    // With alignment 64 and raw at 0x1010, user starts at 0x1020 and moves up to 0x1040. The
    // header then sits at 0x1030, and the 100 bytes end at 0x10A4, inside the block's end at
    // 0x10B4.
    user = (user + alignment - 1) & ~(uintptr_t(alignment) - 1);
    KitBlockHeader* header = reinterpret_cast<KitBlockHeader*>(user) - 1;
    header->owner = owner;
    header->raw = raw;
    return reinterpret_cast<void*>(user);
}

// Accepts only null or a pointer from KitAllocate, because it reads the header just before the
// address.
void KitFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    KitBlockHeader* header = static_cast<KitBlockHeader*>(pointer) - 1;
    if (header->owner != nullptr)
        header->owner->deallocate(header->raw);
    else
        std::free(header->raw);
}

// Makes room for one more pointer; capacity runs 0, 4, 8, 16. On failure it returns false with the
// old array and capacity untouched, so the caller can carry on with what it has.
bool GrowPointerArray(void**& items, uint32_t count, uint32_t& capacity, const char* typeName)
{
    if (count < capacity)
        return true;
    const uint32_t grown = capacity == 0 ? 4 : capacity * 2;
    void** bigger = static_cast<void**>(KitAllocate(sizeof(void*) * grown, 16, typeName, __FILE__, __LINE__));
    if (bigger == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        bigger[i] = items[i];
    KitFree(items);
    items = bigger;
    capacity = grown;
    return true;
}

// ---- foundation --------------------------------------------------------------------------------

Foundation* Foundation::create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errorCallback)
{
    if (version != kPhysicsKitVersion)
    {
        // Goes straight to the caller's callback, as no foundation of this call exists yet to
        // filter it by error level.
        errorCallback.reportError(kErrorInvalidParameter, "Foundation::create: the kit version does not match the one it was built with",
            __FILE__, __LINE__);
        return nullptr;
    }
    if (g_KitFoundation != nullptr)
    {
        errorCallback.reportError(kErrorInvalidOperation, "Foundation::create: a foundation exists already; release it first", __FILE__,
            __LINE__);
        return nullptr;
    }
    // Taken directly from the allocator, without a block header, so release must hand it back the
    // same way and not through KitFree.
    void* memory = allocator.allocate(sizeof(Foundation), "Foundation", __FILE__, __LINE__);
    if (memory == nullptr)
    {
        errorCallback.reportError(kErrorOutOfMemory, "Foundation::create: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    RouteLibraryAllocations();
    g_KitFoundation = new (memory) Foundation(allocator, errorCallback);
    return g_KitFoundation;
}

Foundation* Foundation::get()
{
    return g_KitFoundation;
}

void Foundation::release()
{
    if (g_KitPhysics != nullptr)
    {
        error(kErrorInvalidOperation, __FILE__, __LINE__, "Foundation::release: the physics object must be released first");
        return;
    }
    // Copied out first, because the member is gone once the destructor has run.
    AllocatorCallback& allocator = m_Allocator;
    g_KitFoundation = nullptr;
    this->~Foundation();
    allocator.deallocate(this);
}

void Foundation::error(ErrorCode code, const char* file, int line, const char* format, ...)
{
    // The level is a bit mask: a code that shares no bit with it is dropped before any formatting.
    if ((static_cast<int32_t>(code) & m_ErrorLevel) == 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_ErrorCallback.reportError(code, text, file, line);
}

// ---- materials ---------------------------------------------------------------------------------

Material::Material(Physics& physics, float staticFriction, float dynamicFriction, float restitution)
    : m_Physics(physics), m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
{
}

namespace
{
bool IsCoefficient(float value)
{
    // The finiteness test rejects NaN and infinity, which would otherwise spread into contact
    // results.
    return std::isfinite(value) && value >= 0.0f;
}

bool IsCombineMode(CombineMode mode)
{
    return mode >= kCombineAverage && mode <= kCombineMax;
}
} // namespace

void Material::setStaticFriction(float value)
{
    if (!IsCoefficient(value))
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Material::setStaticFriction: %g is not a finite, non-negative coefficient", value);
    else
        m_StaticFriction = value;
}

void Material::setDynamicFriction(float value)
{
    if (!IsCoefficient(value))
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Material::setDynamicFriction: %g is not a finite, non-negative coefficient", value);
    else
        m_DynamicFriction = value;
}

void Material::setRestitution(float value)
{
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(value >= 0.0f && value <= 1.0f))
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Material::setRestitution: %g is outside 0 to 1", value);
    else
        m_Restitution = value;
}

void Material::setFrictionCombineMode(CombineMode mode)
{
    if (!IsCombineMode(mode))
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Material::setFrictionCombineMode: %d is no combine mode", static_cast<int>(mode));
    else
        m_FrictionCombine = mode;
}

void Material::setRestitutionCombineMode(CombineMode mode)
{
    if (!IsCombineMode(mode))
        PHYSICS_KIT_ERROR(kErrorInvalidParameter, "Material::setRestitutionCombineMode: %d is no combine mode", static_cast<int>(mode));
    else
        m_RestitutionCombine = mode;
}

// Gives up the creator's reference once; the flag makes repeated calls harmless to the count.
// While other references remain, the material stays in the list but the physics getters skip it.
void Material::release()
{
    if (m_Released)
        return;
    m_Released = true;
    releaseReference();
}

void Material::releaseReference()
{
    if (--m_References > 0)
        return;
    // Unlink before deleting, or the list would keep a dangling pointer.
    m_Physics.UnlinkMaterial(*this);
    KitDelete(this);
}

// ---- physics -----------------------------------------------------------------------------------

Physics* Physics::create(Foundation& foundation, const TolerancesScale& scale)
{
    if (g_KitPhysics != nullptr)
    {
        foundation.error(kErrorInvalidOperation, __FILE__, __LINE__, "Physics::create: a physics object exists already");
        return nullptr;
    }
    if (!(std::isfinite(scale.length) && scale.length > 0.0f && std::isfinite(scale.mass) && scale.mass > 0.0f &&
            std::isfinite(scale.speed) && scale.speed > 0.0f))
    {
        foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::create: the tolerances must be finite and positive");
        return nullptr;
    }
    g_KitPhysics = PHYSICS_KIT_NEW(Physics, foundation, scale);
    return g_KitPhysics;
}

void Physics::release()
{
    if (m_SceneCount != 0 || m_ActorCount != 0)
    {
        m_Foundation.error(kErrorInvalidOperation, __FILE__, __LINE__,
            "Physics::release: %u scenes and %u actors are still alive; release them first", m_SceneCount, m_ActorCount);
        return;
    }
    // Deletes the remaining materials whatever their reference count. The head moves on first,
    // since the next pointer dies with the material.
    while (m_Materials != nullptr)
    {
        Material* material = m_Materials;
        m_Materials = material->m_Next;
        KitDelete(material);
    }
    g_KitPhysics = nullptr;
    KitDelete(this);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!IsCoefficient(staticFriction) || !IsCoefficient(dynamicFriction) || !(restitution >= 0.0f && restitution <= 1.0f))
    {
        m_Foundation.error(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createMaterial: invalid coefficients (%g, %g, %g)",
            staticFriction, dynamicFriction, restitution);
        return nullptr;
    }
    Material* material = PHYSICS_KIT_NEW(Material, *this, staticFriction, dynamicFriction, restitution);
    if (material == nullptr)
        return nullptr;
    // Appending at the tail keeps creation order, so getFirstMaterial finds the oldest unreleased
    // material. The pointer to a link makes an empty list no special case.
    Material** tail = &m_Materials;
    while (*tail != nullptr)
        tail = &(*tail)->m_Next;
    *tail = material;
    return material;
}

Material* Physics::getFirstMaterial() const
{
    for (Material* m = m_Materials; m != nullptr; m = m->m_Next)
    {
        if (!m->m_Released)
            return m;
    }
    return nullptr;
}

uint32_t Physics::getNbMaterials() const
{
    uint32_t n = 0;
    for (Material* m = m_Materials; m != nullptr; m = m->m_Next)
        n += m->m_Released ? 0 : 1;
    return n;
}

void Physics::UnlinkMaterial(Material& material)
{
    // Walking the links rather than the nodes lets the head be removed like any other entry.
    for (Material** link = &m_Materials; *link != nullptr; link = &(*link)->m_Next)
    {
        if (*link == &material)
        {
            *link = material.m_Next;
            return;
        }
    }
}

// ---- tasks -------------------------------------------------------------------------------------

void LightCpuTask::setContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_TaskManager = &manager;
    // Starts with one reference, held by whoever set the task up, and overwrites earlier counts. A
    // continuation must therefore be set up before the tasks that lead to it: it starts at 1, two
    // such tasks raise it to 3, and their releases plus its own removeReference bring it to 0.
    m_RefCount.store(1, std::memory_order_release);
    m_Continuation = continuation;
    if (LightCpuTask* light = dynamic_cast<LightCpuTask*>(continuation))
        light->addReference();
}

void LightCpuTask::addReference()
{
    if (m_TaskManager != nullptr)
        m_TaskManager->addReference(*this);
    else
        m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void LightCpuTask::removeReference()
{
    if (m_TaskManager != nullptr)
        m_TaskManager->decrReference(*this);
    else
        m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
}

void LightCpuTask::release()
{
    if (m_Continuation == nullptr)
        return;
    BaseTask* continuation = m_Continuation;
    // Cleared before the hand-over, so a second release cannot drop the continuation's reference
    // twice.
    m_Continuation = nullptr;
    if (LightCpuTask* light = dynamic_cast<LightCpuTask*>(continuation))
        light->removeReference();
    else if (m_TaskManager != nullptr)
        m_TaskManager->submit(*continuation);
}

void TaskManager::addReference(LightCpuTask& task)
{
    task.m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void TaskManager::decrReference(LightCpuTask& task)
{
    // fetch_sub returns the value before the subtraction, so 1 means this call dropped the last
    // reference, and exactly one thread sees it.
    if (task.m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        submit(task);
}

void TaskManager::submit(BaseTask& task)
{
    if (m_Dispatcher != nullptr)
    {
        m_Dispatcher->submitTask(task);
        return;
    }
    // Without a dispatcher the task runs on the calling thread, and its release may submit the
    // continuation in turn, nesting the whole chain inside this call.
    task.run();
    task.release();
}
} // namespace PhysicsKit
