/*
 * Hands out a fixed set of drawables and takes each one back when its presentation completes.
 * NextDrawable picks the first free slot, remakes its texture if the layer's settings changed, and
 * marks the slot in flight. The drawable's callback, run as its command buffer completes, clears
 * that mark and remembers the texture as the last presented. Both sides meet in the Pool and its
 * mutex, as the callback may run on another thread.
 */
#include "Platform/Metal/CAMetalLayer.h"

#include <mutex>

// Shared state behind a shared_ptr, so a presentation that arrives late can still test whether it
// exists.
struct CAMetalLayer::Pool
{
    mutable std::mutex mutex;
    NSRef<MTLDrawable> drawables[kDrawableCount];
    bool inFlight[kDrawableCount] = {};
    NSRef<MTLTexture> lastPresented;
};

CAMetalLayer::CAMetalLayer() : m_Pool(std::make_shared<Pool>())
{
}

CAMetalLayer::~CAMetalLayer()
{
    std::lock_guard<std::mutex> lock(m_Pool->mutex);
    for (NSRef<MTLDrawable>& drawable : m_Pool->drawables)
        if (drawable)
            drawable->m_OnPresented = nullptr;
}

NSRef<MTLDrawable> CAMetalLayer::NextDrawable()
{
    if (m_ForceNone || m_Width == 0 || m_Height == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Pool->mutex);
    for (int i = 0; i < kDrawableCount; ++i)
    {
        if (m_Pool->inFlight[i])
            continue;
        NSRef<MTLDrawable>& drawable = m_Pool->drawables[i];
        if (!drawable)
        {
            drawable = MakeNSRef<MTLDrawable>();
            // A weak pointer avoids a cycle, since the pool owns the drawable that owns this
            // callback. The slot is freed only here, so a drawable that is taken but not presented
            // stays in flight.
            std::weak_ptr<Pool> pool = m_Pool;
            drawable->m_OnPresented = [pool, i](MTLDrawable* presented) {
                if (std::shared_ptr<Pool> p = pool.lock())
                {
                    std::lock_guard<std::mutex> poolLock(p->mutex);
                    p->inFlight[i] = false;
                    p->lastPresented = NSRef<MTLTexture>(presented->Texture());
                }
            };
        }
        MTLTexture* texture = drawable->Texture();
        // Each slot catches up with a new size or format when it is next handed out; the others
        // keep their old texture until then.
        if (texture == nullptr || texture->Width() != m_Width || texture->Height() != m_Height || texture->PixelFormat() != m_PixelFormat)
        {
            MTLTextureDescriptor descriptor;
            descriptor.pixelFormat = m_PixelFormat;
            descriptor.width = m_Width;
            descriptor.height = m_Height;
            descriptor.usage = MTLTextureUsageRenderTarget | (m_FramebufferOnly ? 0u : uint32_t(MTLTextureUsageShaderRead));
            drawable->m_Texture = NSRef<MTLTexture>::Adopt(new MTLTexture(descriptor));
            if (!drawable->m_Texture->Valid())
            {
                // The slot is not yet marked in flight here, so a failed texture leaves it free
                // for a later attempt.
                drawable->m_Texture.Reset();
                return nullptr;
            }
            drawable->m_Texture->SetLabel("CAMetalLayer drawable " + std::to_string(i));
        }
        drawable->m_Texture->SetFramebufferOnly(m_FramebufferOnly);
        // Both flags must be cleared on reuse, or PresentDrawable would report the drawable as
        // presented twice.
        drawable->m_Presented.store(false, std::memory_order_release);
        drawable->m_Scheduled.store(false, std::memory_order_release);
        m_Pool->inFlight[i] = true;
        return drawable;
    }
    return nullptr;
}

int CAMetalLayer::DrawablesInFlight() const
{
    std::lock_guard<std::mutex> lock(m_Pool->mutex);
    int count = 0;
    for (bool inFlight : m_Pool->inFlight)
        count += inFlight ? 1 : 0;
    return count;
}

NSRef<MTLTexture> CAMetalLayer::LastPresentedTexture() const
{
    std::lock_guard<std::mutex> lock(m_Pool->mutex);
    return m_Pool->lastPresented;
}

void CAMetalLayer::SetBackgroundColor(const double rgba[4], const char* colorSpace)
{
    for (int i = 0; i < 4; ++i)
        m_Background[i] = rgba[i];
    // Only the pointer is kept, so the name must outlive the layer's use of it, as a string
    // literal does.
    m_BackgroundSpace = colorSpace != nullptr ? colorSpace : "";
}
