// The registry of light-probe proxy volumes renderers consult when their probe usage asks for a
// volume. This build has no volume component, so the registry stays empty and disabled: its
// update returns at once and every lookup answers none (-1), on which renderers fall back to
// blended probes. Main thread only.
#pragma once

#include <cstdint>

class ProbeVolumeRegistry
{
public:
    void Update() {}
    bool IsEnabled() const { return m_Enabled; }
    // The volume a renderer uses, by the renderer's instance id; -1 while disabled.
    int FindVolumeIndex(int32_t rendererInstanceID) const
    {
        (void)rendererInstanceID;
        return -1;
    }

private:
    bool m_Enabled = false;
};

// Null outside the render settings class's initialise/cleanup span.
ProbeVolumeRegistry* GetProbeVolumeRegistry();
