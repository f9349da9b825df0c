// Light: the component that makes its game object emit light (spot, directional, point or area).
// The component is thin: every setting lives in a SharedLightData record that jobs may hold by
// counted reference, and every write goes to a record no one else holds (copy on write). While
// enabled on an active game object the light is on the light manager's list. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Core/LinkedList.h"

class Light : public Behaviour, public ListElement
{
public:
    static constexpr int kClassVersion = 8;

    explicit Light(MemLabelId label);
    ~Light() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Light)

    // The record: readers on jobs take a reference (AddRef) for as long as they read it.
    const SharedLightData& GetLightData() const { return *m_Shared; }
    SharedLightData* GetSharedLightData() const { return m_Shared; }
    // Gives the light a record of its own when anyone else holds the current one.
    void UnshareLightData();

    // Derived values from the settings and the cookie; every visible change ends here.
    void Precalc();
    // The transform moved: matrices and derived values again.
    void UpdateTransformData();
    // Brings the cached matrices up to date before a reader uses the light's position.
    void EnsureTransformUpToDate();

    // ---- settings ----
    int GetLightType() const { return m_Shared->m_Type; }
    void SetType(int type);
    ColorRGBAf GetColor() const { return m_Shared->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Shared->m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Shared->m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_Shared->m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_Shared->m_CookieSize; }
    void SetCookieSize(float size);
    void SetCookie(int32_t textureInstanceID);
    void SetAreaSize(Vector2f size);
    void SetColorTemperature(float kelvin);
    void SetUseColorTemperature(bool use);
    void SetBounceIntensity(float intensity);
    void SetRenderMode(int mode);
    void SetCullingMask(uint32_t mask);
    void SetLightmapping(int bakeType);
    void SetShadowType(int type);
    // Stored as given: neither clamped nor refreshed.
    void SetShadowStrength(float strength);
    void SetShadowBias(float bias);
    void SetShadowNormalBias(float bias);
    void SetShadowNearPlane(float nearPlane);
    // On when the value lies outside [-0.001, 0.001] (the animated form is a float).
    void SetDrawHalo(float value);

    int32_t GetFlare() const { return m_Flare; }
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

private:
    void SetupHalo();
    void SetupFlare();

    SharedLightData* m_Shared = nullptr;
    int32_t m_Flare = 0;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};
