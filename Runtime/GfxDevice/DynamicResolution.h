// The process-wide dynamic-resolution state: the width and height scale factors that cameras and
// render textures allowing dynamic resolution multiply their nominal sizes by (1.0 here, never
// changed), and the set of render surfaces that follow the scale. Main thread only.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DynamicResolutionState
{
public:
    // Records handed to the device stay valid while a render thread may still read them.
    static constexpr int kDeviceRecordCount = 5;

    // Both scales 1.0, no surfaces; sends one record (the scales and the current quality level's
    // vSyncCount) to the main device, when there is one.
    DynamicResolutionState();
    DynamicResolutionState(const DynamicResolutionState&) = delete;
    DynamicResolutionState& operator=(const DynamicResolutionState&) = delete;

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }
    // Tests: scales other than 1.0 (nothing else changes them).
    void SetScalesForTesting(float width, float height)
    {
        m_WidthScale = width;
        m_HeightScale = height;
    }

    // Adds the surface (no effect when present or null).
    void RegisterScalableSurface(RenderSurfaceBase* surface);
    // Removes the surface (no effect when absent).
    void UnregisterScalableSurface(RenderSurfaceBase* surface);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    size_t GetRegisteredSurfaceCount() const { return m_Surfaces.size(); }

    // The ring index of the next device record.
    int GetNextDeviceRecordIndex() const { return m_NextRecord; }
    const DynamicResolutionScale& GetDeviceRecord(int index) const { return m_Records[index % kDeviceRecordCount]; }

    // Whether a surface with these flags follows the scale: (flags & 0x140) == 0x100 for colour,
    // (flags & 0x1140) == 0x100 for depth (never a failed surface, never an excluded depth one).
    static bool SurfaceFollowsScale(uint32_t flags, bool isColor);

private:
    void SendDeviceRecord();

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    std::set<RenderSurfaceBase*> m_Surfaces; // ordered by address
    DynamicResolutionScale m_Records[kDeviceRecordCount];
    int m_NextRecord = 0;
};

// The state, created on first use.
DynamicResolutionState& GetDynamicResolutionState();
// Frees the state (runtime clean-up; tests); the next GetDynamicResolutionState creates it anew.
void DestroyDynamicResolutionState();
