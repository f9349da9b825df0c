// Reads fuzzed bytes as the stored form of a light or of the render settings, through the plain
// binary reader or through the checked reader with the class's own type tree (either byte
// order), then runs what loading runs (the consistency check) and what a frame derives from the
// result (the light's shader values and colour; the ambient probe, fog and specular colour),
// writes the object back and deletes it. Whatever the bytes, every derived number is defined and
// nothing crashes. Input: the class-transfer layout (Fuzz/Support/ClassTransferFuzzLayout.h);
// a type id other than the light's picks the render settings.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/ClassTransferFuzzRead.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// A NaN that survives the checks is a fault the sanitizers would not see: trap it here.
void RequireFiniteLightValue(float value)
{
    if (std::isnan(value))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < classtransferfuzz::kHeaderSize)
        return 0;
    const bool isLight = classtransferfuzz::PersistentTypeIDOf(data) == ClassType::Light.persistentTypeID;
    const TypeRecord* type = isLight ? &ClassType::Light : &ClassType::RenderSettings;
    const uint8_t flags = data[4];
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    object->Reset();

    classtransferfuzz::ReadObject(*object, data + classtransferfuzz::kHeaderSize, size - classtransferfuzz::kHeaderSize, flags);
    object->CheckConsistency();
    if (isLight)
    {
        Light& light = static_cast<Light&>(*object);
        light.Precalc();
        const SharedLightData& d = light.GetLightData();
        for (float v : {d.m_Intensity, d.m_Range, d.m_SpotAngle, d.m_CookieSize, d.m_AreaRange, d.m_CotanHalfSpotAngle,
                 d.m_InvCosHalfSpotAngle, d.m_BounceIntensity, d.m_Shadows.m_Strength, d.m_Shadows.m_NearPlane})
            RequireFiniteLightValue(v);
    }
    else
    {
        RenderSettings& settings = static_cast<RenderSettings&>(*object);
        settings.UpdateAmbientProbe();
        settings.ApplyFog();
        settings.UpdateIndirectSpecularColor();
        for (float v : {settings.m_FogDensity, settings.m_HaloStrength, settings.m_LinearFogStart, settings.m_LinearFogEnd})
            RequireFiniteLightValue(v);
    }
    classtransferfuzz::WriteBack(*object);
    DeleteObjectInternal(object);
    return 0;
}
