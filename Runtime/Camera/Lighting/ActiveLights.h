// A camera's lights for one frame: every entry holds a counted reference to its light record for
// the frame, grouped as directional lights (the main light first), on-screen spot lights (the
// culled ones, then those light-culling callbacks added), on-screen point lights (likewise),
// off-screen spot lights and off-screen point lights. The on-screen counts include the callbacks'.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct ActiveLight
{
    const SharedLightData* light = nullptr;
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmapBakeType = kLightBakeRealtime;
    int32_t mixedLightingMode = 2;
    bool isBaked = false;
    int32_t shadowIndex = -1;
    bool shadowVisible = false;
    bool onScreen = false;
    int32_t bakedKind = 0;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds;
    Rectf screenRects[2];
    int32_t stereo = 0;
    bool hasCookie = false;
    TextureBindingInfo cookieBinding;
    int32_t renderMode = 0;
    int32_t type = 0;
    Vector4f sphere;
    Vector3f position;
    float range = 0.0f;
    float importance = 0.0f;
    bool offScreen = false;
    float fade = 1.0f;
};

class ActiveLights
{
public:
    ActiveLights() : m_Lights(kMemTempJobAlloc) {}
    ~ActiveLights() { Clear(); }
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Drops the frame's references and empties the groups.
    void Clear();

    dynamic_array<ActiveLight> m_Lights;
    bool m_HasMainLight = false;
    bool m_AnyDirectionalCastsShadows = false;
    bool m_DirectionalShadowMask = false;
    bool m_LocalShadowMask = false;
    int m_DirectionalCount = 0;
    int m_OnScreenSpotCount = 0;
    int m_OnScreenPointCount = 0;
    int m_OffScreenSpotCount = 0;
    int m_OffScreenPointCount = 0;
};
