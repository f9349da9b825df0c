/*
 * Keeps the screen state a platform's manager shares and gives neutral answers for what it does
 * not override; width and height have to come from the derived class. A resolution change takes
 * two steps: RequestResolution stores four fields, and ApplyRequestedResolution later fills the
 * gaps from the current values, hands them to SetResolutionImmediate and clears them. Cursor
 * changes go through virtual hooks that do nothing here. The process-wide instance is a plain
 * pointer that SetScreenManager swaps.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"

namespace ScreenManagerDetail
{
ScreenManager* g_ScreenManager = nullptr;

// Hide flags of the blit texture: never saved, never unloaded as unused, not shown.
constexpr uint32_t kLowerResBlitTextureHideFlags = 61;
// The after-load mode of an object made from code.
constexpr int kAfterLoadCreatedFromCode = 4;
} // namespace ScreenManagerDetail

ScreenManager::~ScreenManager()
{
}

void ScreenManager::RequestResolution(int width, int height, int fullscreen, int preferredRefreshRate)
{
    // All four fields are overwritten, so a -1 passed here also withdraws that field's earlier,
    // still pending request.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = preferredRefreshRate;
}

bool ScreenManager::HasResolutionRequest() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreen != -1 || m_RequestedRefreshRate != -1;
}

bool ScreenManager::ApplyRequestedResolution()
{
    // Leaving early keeps a call without a request from setting the current resolution again.
    if (!HasResolutionRequest())
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    // A requested mode other than 1 counts as windowed (0), while an unrequested one keeps
    // whatever GetFullscreen reports, unnormalised.
    const int fullscreen = m_RequestedFullscreen != -1 ? (m_RequestedFullscreen == 1 ? 1 : 0) : GetFullscreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // Cleared whatever SetResolutionImmediate returned: the request is tried once, and true means
    // it was consumed, not that the resolution changed.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, int, int)
{
    return false;
}

void ScreenManager::PrepareDisplay(int)
{
}

void ScreenManager::GetResolutions(dynamic_array<Resolution>& resolutions)
{
    resolutions.clear();
}

Resolution ScreenManager::GetOutputResolution()
{
    return GetCurrentResolution();
}

Resolution ScreenManager::GetCurrentResolution()
{
    // The rate of 0 is also what ApplyRequestedResolution passes on when no rate was requested and
    // this is not overridden.
    return Resolution{GetWidth(), GetHeight(), 0};
}

bool ScreenManager::GetCursorVisible()
{
    return true;
}

void ScreenManager::ApplyCursorVisible(bool)
{
}

int ScreenManager::GetCursorLockState()
{
    return 0;
}

void ScreenManager::ApplyCursorLock(bool)
{
}

bool ScreenManager::GetAllowCursorHide()
{
    return true;
}

void ScreenManager::SetAllowCursorHide(bool)
{
}

int ScreenManager::GetSleepTimeout()
{
    return -1;
}

void ScreenManager::SetSleepTimeout(int)
{
}

bool ScreenManager::GetAllowCursorLock()
{
    return true;
}

void ScreenManager::SetAllowCursorLock(bool)
{
}

bool ScreenManager::GetCursorInsideWindow()
{
    return m_CursorInsideWindow;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // ApplyCursorVisible is virtual and may write m_CursorVisible; saving and restoring it keeps
    // this temporary re-application from replacing the stored choice.
    const bool visible = m_CursorVisible;
    const bool show = GetCursorVisible() && GetCursorLockState() != 1;
    ApplyCursorVisible(show);
    m_CursorVisible = visible;
}

Rectf ScreenManager::GetSafeArea()
{
    return Rectf{0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())};
}

void ScreenManager::RequestCurrentResolution()
{
    // Pending fields win over current ones: with only width 1280 requested on a 1920 x 1080
    // screen, the request becomes 1280 x 1080. Afterwards the mode and rate are pinned too, so
    // later changes to the current values no longer flow into it.
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int fullscreen = m_RequestedFullscreen != -1 ? (m_RequestedFullscreen == 1 ? 1 : 0) : GetFullscreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    RequestResolution(width, height, fullscreen, refreshRate);
}

float ScreenManager::GetDPI()
{
    return 0.0f;
}

int ScreenManager::GetFullscreen()
{
    return m_Fullscreen;
}

bool ScreenManager::IsStereoscopic()
{
    return false;
}

bool ScreenManager::IsOutputMirrored()
{
    return false;
}

void ScreenManager::RequestOrientation(int orientation)
{
    // Kept apart from m_ScreenOrientation, so asking for an orientation does not alter the one
    // reported as current.
    m_RequestedOrientation = orientation;
}

int ScreenManager::GetScreenOrientation()
{
    return m_ScreenOrientation;
}

void ScreenManager::SetScreenOrientation(int orientation)
{
    m_ScreenOrientation = orientation;
}

void ScreenManager::SetOrientationEnabled(int bit, bool enabled)
{
    // Takes a mask value, not an orientation: with portrait (1) enabled, adding landscape left (4)
    // gives 5, and clearing 1 then leaves 4.
    if (enabled)
        m_EnabledOrientations |= bit;
    else
        m_EnabledOrientations &= ~bit;
}

void ScreenManager::EndFrame()
{
}

void ScreenManager::SetFocused(bool focused)
{
    m_Focused = focused;
    // Regaining focus does not lock the cursor again; whoever wants the lock has to apply it anew.
    if (!focused)
        ApplyCursorLock(false);
}

Texture* ScreenManager::GetLowerResBlitTexture()
{
    // Kept by instance id, so a texture the object model has since destroyed is made again.
    if (m_LowerResBlitTextureID != 0)
    {
        Object* existing = Object::IDToPointer(m_LowerResBlitTextureID);
        // The class is checked before the cast, so an id that resolves to some other kind of
        // object leads to a new texture.
        if (existing != nullptr && existing->IsDerivedFrom(&ClassType::LowerResBlitTexture))
            return static_cast<Texture*>(static_cast<LowerResBlitTexture*>(existing));
    }
    Object* made = Object::Produce(&ClassType::LowerResBlitTexture, &ClassType::LowerResBlitTexture, 0, kMemTexture, kCreateObjectDefault);
    // The stored id is left as it was, so the next call tries again.
    if (made == nullptr)
        return nullptr;
    // An object made from code gets its defaults first and its after-load step second, before
    // anyone can use it.
    made->Reset();
    made->AfterLoad(ScreenManagerDetail::kAfterLoadCreatedFromCode);
    made->SetHideFlags(ScreenManagerDetail::kLowerResBlitTextureHideFlags);
    m_LowerResBlitTextureID = made->GetInstanceID();
    return static_cast<LowerResBlitTexture*>(made);
}

ScreenManager* GetScreenManager()
{
    return ScreenManagerDetail::g_ScreenManager;
}

ScreenManager* SetScreenManager(ScreenManager* manager)
{
    // Neither manager is deleted here; the caller decides what becomes of the returned one, and
    // can reinstall it later.
    ScreenManager* previous = ScreenManagerDetail::g_ScreenManager;
    ScreenManagerDetail::g_ScreenManager = manager;
    return previous;
}
