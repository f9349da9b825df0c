/*
 * Keeps one lazily created state object holding the resolution scales and the set of surfaces that
 * follow them. The runtime's initialize callback creates it early and the cleanup callback frees
 * it. Construction also hands the graphics device a first record taken from a small ring.
 */
#include "Runtime/GfxDevice/DynamicResolution.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace DynamicResolutionDetail
{
DynamicResolutionState* g_State = nullptr;

void InitializeDynamicResolutionCallback(void*)
{
    GetDynamicResolutionState();
}

void CleanupDynamicResolutionCallback(void*)
{
    DestroyDynamicResolutionState();
}

RegisterRuntimeInitializeAndCleanup s_DynamicResolutionRegistration(&InitializeDynamicResolutionCallback, &CleanupDynamicResolutionCallback);
} // namespace DynamicResolutionDetail

DynamicResolutionState::DynamicResolutionState()
{
    SendDeviceRecord();
}

void DynamicResolutionState::SendDeviceRecord()
{
    // The device receives a slot of the ring rather than a temporary, and the index wraps from 4
    // to 0, so a slot is rewritten only after four others.
    DynamicResolutionScale& record = m_Records[m_NextRecord];
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    record.vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    m_NextRecord = (m_NextRecord + 1) % kDeviceRecordCount;
    if (GfxDevice* device = GetGfxDevice())
        device->SetDynamicResolutionScale(record);
}

void DynamicResolutionState::RegisterScalableSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        m_Surfaces.insert(surface);
}

void DynamicResolutionState::UnregisterScalableSurface(RenderSurfaceBase* surface)
{
    // The set holds plain pointers and does not own the surfaces, so a surface should be removed
    // before it is freed.
    m_Surfaces.erase(surface);
}

bool DynamicResolutionState::IsRegistered(const RenderSurfaceBase* surface) const
{
    return m_Surfaces.count(const_cast<RenderSurfaceBase*>(surface)) != 0;
}

bool DynamicResolutionState::SurfaceFollowsScale(uint32_t flags, bool isColor)
{
    // Every tested bit except kSurfaceCreateDynamicScale must be clear; the extra bit in the depth
    // mask lets depth opt out without affecting colour.
    const uint32_t mask = isColor ? (kSurfaceCreateFailed | kSurfaceCreateDynamicScale)
                                  : (kSurfaceCreateFailed | kSurfaceCreateDynamicScale | kSurfaceCreateNoDepthScale);
    return (flags & mask) == kSurfaceCreateDynamicScale;
}

DynamicResolutionState& GetDynamicResolutionState()
{
    // The pointer is set only after the constructor returns, so nothing the constructor calls may
    // come back here.
    if (DynamicResolutionDetail::g_State == nullptr)
        DynamicResolutionDetail::g_State = ONDREL_NEW(DynamicResolutionState, kMemGfxDevice)();
    return *DynamicResolutionDetail::g_State;
}

// References obtained earlier dangle after this, and the registered surfaces are forgotten.
void DestroyDynamicResolutionState()
{
    ONDREL_DELETE(DynamicResolutionDetail::g_State, kMemGfxDevice);
    DynamicResolutionDetail::g_State = nullptr;
}
