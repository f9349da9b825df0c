#include "Platform/Metal/MTLObjects.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform/Foundation/NSLog.h"

namespace MTLObjectsDetail
{
// The mutex guards both the map and the total, which change together. A class whose count drops to
// zero is erased, so the map lists just the classes that have live objects.
struct LiveCounters
{
    std::mutex mutex;
    std::map<std::string, int> counts;
    int total = 0;
};

LiveCounters& Counters()
{
    static LiveCounters* counters = new LiveCounters(); // outlives every static object
    return *counters;
}

// Stored with release and loaded with acquire, so whatever a thread prepared before installing a
// handler is visible to the thread that calls it. Null selects the log.
std::atomic<MTLValidationHandler> g_Handler{nullptr};
std::atomic<int> g_ErrorCount{0};

std::mutex g_ProfileMutex;
MTLStandInProfile& Profile()
{
    static MTLStandInProfile* profile = new MTLStandInProfile();
    return *profile;
}

// `MTLClassNamed` returns pointers into this static table, so they stay valid for the whole run
// and one name gives the same pointer each time.
const MTLClass kDescriptorClasses[] = {
    {"MTLDepthStencilDescriptor"}, {"MTLStencilDescriptor"}, {"MTLRenderPipelineDescriptor"},
    {"MTLComputePipelineDescriptor"}, {"MTLRenderPipelineColorAttachmentDescriptor"}, {"MTLRenderPassDescriptor"},
    {"MTLRenderPassAttachmentDescriptor"}, {"MTLRenderPassColorAttachmentDescriptor"},
    {"MTLRenderPassDepthAttachmentDescriptor"}, {"MTLRenderPassStencilAttachmentDescriptor"}, {"MTLSamplerDescriptor"},
    {"MTLVertexDescriptor"}, {"MTLVertexAttributeDescriptor"}, {"MTLVertexBufferLayoutDescriptor"},
    {"MTLTextureDescriptor"}, {"MTLCompileOptions"},
};
} // namespace MTLObjectsDetail

// The pointer is kept, not copied, and the destructor looks the count up through it, so
// `className` must outlive the object; a string literal does.
MTLObject::MTLObject(const char* className) : m_ClassName(className)
{
    MTLObjectsDetail::LiveCounters& c = MTLObjectsDetail::Counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.counts[className];
    ++c.total;
}

MTLObject::~MTLObject()
{
    MTLObjectsDetail::LiveCounters& c = MTLObjectsDetail::Counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.counts.find(m_ClassName);
    if (it != c.counts.end() && --it->second == 0)
        c.counts.erase(it);
    --c.total;
}

int MTLLiveObjectCount(const char* className)
{
    MTLObjectsDetail::LiveCounters& c = MTLObjectsDetail::Counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.counts.find(className);
    return it != c.counts.end() ? it->second : 0;
}

int MTLLiveObjectTotal()
{
    MTLObjectsDetail::LiveCounters& c = MTLObjectsDetail::Counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.total;
}

std::string MTLDescribeLiveObjects()
{
    MTLObjectsDetail::LiveCounters& c = MTLObjectsDetail::Counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::string text;
    // The map is ordered, so the text is sorted by class name, for example `MTLBuffer=2,
    // MTLTexture=1`. It is empty when nothing is live.
    for (const auto& [name, count] : c.counts)
        text += (text.empty() ? "" : ", ") + name + "=" + std::to_string(count);
    return text;
}

void SetMTLValidationHandler(MTLValidationHandler handler)
{
    MTLObjectsDetail::g_Handler.store(handler, std::memory_order_release);
}

void MTLReportValidationError(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    MTLObjectsDetail::g_ErrorCount.fetch_add(1, std::memory_order_relaxed);
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // handler is swapped in between. `message` lives on this stack frame; a handler that keeps the
    // text must copy it.
    if (MTLValidationHandler handler = MTLObjectsDetail::g_Handler.load(std::memory_order_acquire))
        handler(message);
    else
        NSLog("Metal validation: %s", message);
}

int MTLValidationErrorCount()
{
    return MTLObjectsDetail::g_ErrorCount.load(std::memory_order_relaxed);
}

void ResetMTLValidationErrorCount()
{
    MTLObjectsDetail::g_ErrorCount.store(0, std::memory_order_relaxed);
}

const MTLStandInProfile& GetMTLStandInProfile()
{
    // A reference to the one shared profile, not a snapshot: a later set or reset shows through
    // it.
    return MTLObjectsDetail::Profile();
}

void SetMTLStandInProfile(const MTLStandInProfile& profile)
{
    std::lock_guard<std::mutex> lock(MTLObjectsDetail::g_ProfileMutex);
    MTLObjectsDetail::Profile() = profile;
}

void ResetMTLStandInProfile()
{
    SetMTLStandInProfile(MTLStandInProfile());
}

const MTLClass* MTLClassNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The missing list is consulted before the table, so a profile can hide a class that the table
    // does contain.
    for (const std::string& missing : GetMTLStandInProfile().missingClasses)
        if (missing == name)
            return nullptr;
    for (const MTLClass& c : MTLObjectsDetail::kDescriptorClasses)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

bool MTLProtocolHasInstanceMethod(const char* protocol, const char* selector)
{
    // Both arguments go straight to `strcmp`, so neither may be null. A pair not tested here
    // answers false, even if Metal itself has the method.
    const MTLStandInProfile& profile = GetMTLStandInProfile();
    if (std::strcmp(protocol, "MTLRenderCommandEncoder") == 0 && std::strcmp(selector, "setVertexBufferOffset:atIndex:") == 0)
        return profile.hasSetVertexBufferOffset;
    if (std::strcmp(protocol, "MTLTexture") == 0 &&
        std::strcmp(selector, "newTextureViewWithPixelFormat:textureType:levels:slices:") == 0)
        return profile.hasTextureViewSliceLevel;
    return false;
}
