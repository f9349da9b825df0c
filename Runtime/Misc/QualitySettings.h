// QualitySettings: the project-wide manager in slot 11 that holds the named quality levels and
// which one is in force, and the settings of the current level that the engine core reads.
// The manager is written on the main thread only; the blend-weights value may be read from any
// thread and sees the last value written.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector3.h"

// Bones per vertex for skinned meshes whose renderer sets no count of its own: 1, 2 or 4
// (other values are clamped to those: below 1 gives 1, 3 gives 2, above 4 gives 4).
int32_t GetQualitySettingsBlendWeights();
void SetQualitySettingsBlendWeights(int32_t blendWeights);

// The asynchronous upload's slice per frame (milliseconds) and staging buffer (MiB); every
// built-in level has 2 and 4.
int32_t GetQualitySettingsAsyncUploadTimeSlice();
int32_t GetQualitySettingsAsyncUploadBufferSize();
void SetQualitySettingsAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB);

// Where QualitySettings::ApplySettings pushes the current level besides the values above: the
// texture code's global anisotropy mode and mip limit (installed from the start), the LOD group
// manager's bias and maximum level (installed by it); an empty entry is skipped. Main thread.
struct QualitySettingsTargets
{
    void (*setAnisotropicFiltering)(int mode, bool force) = nullptr;
    void (*setTextureMipLimit)(int limit, bool reloadTextures) = nullptr;
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
};
// Returns the previous targets.
QualitySettingsTargets SetQualitySettingsTargets(const QualitySettingsTargets& targets);
// The targets the engine starts with (the texture entries only).
QualitySettingsTargets DefaultQualitySettingsTargets();

// The preference that holds the quality level the player starts with.
inline constexpr const char* kGraphicsQualityPreferenceKey = "OndrelGraphicsQuality";

// One quality level.
struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;          // 0 none, 1 hard only, 2 soft allowed
    int32_t shadowResolution = 0; // 0 to 3
    int32_t shadowProjection = 1; // 0 or 1
    int32_t shadowCascades = 1;   // 1, 2 or 4
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = {1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;     // 1, 2 or 4
    int32_t textureQuality = 1;   // mip limit, 0 to 10
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;     // samples: 0, 2, 4 or 8
    int32_t vSyncCount = 0;       // 0 to 4
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class QualitySettings final : public GlobalGameManager
{
public:
    static constexpr int kVersion = 5;
    static constexpr int kLevelVersion = 2;
    static constexpr int kBuiltinLevelCount = 6;
    static constexpr int kHighLevel = 3;

    explicit QualitySettings(MemLabelId label);
    ~QualitySettings() override;

    const TypeRecord* GetType() const override;
    // The six built-in levels, "Very Low" to "Ultra"; the current level becomes "Ultra".
    void Reset() override;
    // At least one level (the built-in "High" when there are none), every level's values in
    // their ranges, the current level inside the list.
    void CheckConsistency() override;
    // The level from the "OndrelGraphicsQuality" preference (the stored level when it is
    // missing or not an integer), kept inside the list, then applied.
    void AfterLoad(int mode) override;

    // Pushes the current level to the systems that take it, in order: the textures' anisotropic
    // mode and mip limit, the LOD group manager's bias and maximum level (raised to the stripped
    // maximum while the world plays), the skinning blend weights and the asynchronous upload's
    // budget. Everything else (shadows, anti-aliasing, vertical sync, ...) its consumers read from
    // the current level when they need it.
    void ApplySettings();
    // The maximum LOD level ApplySettings hands the LOD group manager.
    int GetEffectiveMaximumLODLevel() const;

    // The current level's shadow distance; the setter stores max(value, 0) (NaN gives 0).
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    void SetShadowDistance(float distance);

    // The built-in level of an index 0..5 (out-of-range indices clamp).
    static QualitySetting BuiltinLevel(int index);

    const std::vector<QualitySetting>& GetLevels() const { return m_Levels; }
    std::vector<QualitySetting>& GetLevels() { return m_Levels; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int index) { m_CurrentQuality = index; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    // The current level; the built-in "High" level while the list is empty, and the nearest
    // level when the index lies outside it.
    const QualitySetting& GetCurrent() const;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(QualitySettings)

private:
    // Conversions of data stored before the level list took its current form.
    template<class TransferFunction>
    void TransferOldLevels(TransferFunction& transfer);

    std::vector<QualitySetting> m_Levels;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// The manager in slot 11 without a class check (null before the managers load); the IfExists
// form also checks the class.
QualitySettings* GetQualitySettings();
QualitySettings* GetQualitySettingsIfExists();
