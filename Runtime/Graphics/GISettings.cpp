#include "Runtime/Graphics/GISettings.h"

void GISettings::SetDefaults()
{
    *this = GISettings();
}

bool GISettings::IsEnvironmentLightingRealtime() const
{
    // With realtime lightmaps alone the environment cannot be baked, whatever the mode says.
    return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
}
