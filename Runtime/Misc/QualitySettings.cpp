/*
 * Holds the quality levels, repairs and converts their stored data, and pushes the level in force
 * to the systems that keep their own copy of a value. After a load, AfterLoad picks the index from
 * the player's preference and calls ApplySettings, which reads the level through GetCurrent and
 * hands it to the function pointers in g_QualityTargets and to the atomics below. Changing the
 * index or a level through the accessors does not push anything, so ApplySettings has to be called
 * afterwards. The atomics can be read from any thread, whereas the targets and the level list have
 * no lock.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace
{
// The default quality level weights four bones per vertex.
std::atomic<int32_t> s_BlendWeights{4};
std::atomic<int32_t> s_AsyncUploadTimeSlice{2};
std::atomic<int32_t> s_AsyncUploadBufferSize{4};

// Initialising this constant is what attaches Produce and the object size to the class record; the
// value itself is not read here.
const bool kQualitySettingsAttached = AttachClassImplementation(ClassType::QualitySettings,
    ClassImplementation{&QualitySettings::Produce, static_cast<int32_t>(sizeof(QualitySettings)), nullptr, nullptr, nullptr});

constexpr int kQualitySettingsIndex = 11;

// A plain struct without synchronisation, so it is swapped and read on the main thread only.
QualitySettingsTargets g_QualityTargets = DefaultQualitySettingsTargets();

namespace QualityRanges
{
int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    // Needs low <= high. With the range 0 to -1 a value of 0 comes out as -1, so callers that pass
    // size() - 1 as the upper bound first deal with an empty list.
    return value < low ? low : value > high ? high : value;
}

// 1, 2 or 4: below 1 gives 1, 3 gives 2, above 4 gives 4.
int32_t OneTwoFour(int32_t value)
{
    return value < 1 ? 1 : value > 4 ? 4 : value == 3 ? 2 : value;
}

// 0, 2, 4 or 8 samples.
int32_t Samples(int32_t value)
{
    // Rounds down to the nearest supported count: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
    // Negative values give 0.
    return value < 2 ? 0 : value < 4 ? 2 : value < 8 ? 4 : 8;
}

float AtLeastZero(float value)
{
    return value >= 0.0f ? value : 0.0f; // NaN gives 0
}
} // namespace QualityRanges
} // namespace

int32_t GetQualitySettingsBlendWeights()
{
    return s_BlendWeights.load(std::memory_order_relaxed);
}

void SetQualitySettingsBlendWeights(int32_t blendWeights)
{
    // The value is brought into range before the store, so a reader on another thread sees only 1,
    // 2 or 4. Relaxed order is enough because no other data is published along with the number.
    s_BlendWeights.store(QualityRanges::OneTwoFour(blendWeights), std::memory_order_relaxed);
}

int32_t GetQualitySettingsAsyncUploadTimeSlice()
{
    return s_AsyncUploadTimeSlice.load(std::memory_order_relaxed);
}

int32_t GetQualitySettingsAsyncUploadBufferSize()
{
    return s_AsyncUploadBufferSize.load(std::memory_order_relaxed);
}

void SetQualitySettingsAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    // The two values are stored separately and as given, without a range check. They do not form
    // an atomic pair: a reader on another thread may see the new slice together with the old
    // buffer size.
    s_AsyncUploadTimeSlice.store(timeSliceMs, std::memory_order_relaxed);
    s_AsyncUploadBufferSize.store(bufferSizeMB, std::memory_order_relaxed);
}

QualitySettingsTargets DefaultQualitySettingsTargets()
{
    QualitySettingsTargets targets;
    // The two LOD entries stay null, and ApplySettings skips them until their owner installs its
    // functions through SetQualitySettingsTargets.
    targets.setAnisotropicFiltering = &Texture::SetGlobalAnisoMode;
    targets.setTextureMipLimit = &Texture::SetGlobalTextureQuality;
    return targets;
}

QualitySettingsTargets SetQualitySettingsTargets(const QualitySettingsTargets& targets)
{
    // The whole set is replaced, null entries included. To change one entry, start from a copy of
    // the current targets; passing the returned set back in restores the earlier state.
    const QualitySettingsTargets previous = g_QualityTargets;
    g_QualityTargets = targets;
    return previous;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // A level carries its own version, separate from the manager's kVersion; the check for
    // syncToVBL below refers to this one. The order of the calls that follow is the stored layout,
    // so moving one changes the format.
    transfer.SetVersion(QualitySettings::kLevelVersion);
    TransferField(transfer, name, "name");
    TransferField(transfer, pixelLightCount, "pixelLightCount");
    TransferField(transfer, shadows, "shadows");
    TransferField(transfer, shadowResolution, "shadowResolution");
    TransferField(transfer, shadowProjection, "shadowProjection");
    TransferField(transfer, shadowCascades, "shadowCascades");
    TransferField(transfer, shadowDistance, "shadowDistance");
    TransferField(transfer, shadowNearPlaneOffset, "shadowNearPlaneOffset");
    TransferField(transfer, shadowCascade2Split, "shadowCascade2Split");
    TransferField(transfer, shadowCascade4Split, "shadowCascade4Split");
    TransferField(transfer, shadowmaskMode, "shadowmaskMode");
    TransferField(transfer, blendWeights, "blendWeights");
    TransferField(transfer, textureQuality, "textureQuality");
    TransferField(transfer, anisotropicTextures, "anisotropicTextures");
    TransferField(transfer, antiAliasing, "antiAliasing");
    TransferField(transfer, softParticles, "softParticles");
    TransferField(transfer, softVegetation, "softVegetation", kMetaInternalField);
    TransferField(transfer, realtimeReflectionProbes, "realtimeReflectionProbes");
    TransferField(transfer, billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    // Integers follow this run of flags, so the stream is aligned first. A flag added to the run
    // belongs before this call.
    transfer.Align();
    TransferField(transfer, vSyncCount, "vSyncCount");
    TransferField(transfer, lodBias, "lodBias");
    TransferField(transfer, maximumLODLevel, "maximumLODLevel");
    TransferField(transfer, particleRaycastBudget, "particleRaycastBudget");
    TransferField(transfer, asyncUploadTimeSlice, "asyncUploadTimeSlice");
    TransferField(transfer, asyncUploadBufferSize, "asyncUploadBufferSize");
    TransferField(transfer, resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
    // Only the reader that checks the stored type tree can meet an older layout, so the conversion
    // is compiled for that transfer alone.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        // Levels from before the vertical-sync count stored a plain on/off flag.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The flag replaces whatever vSyncCount held after the reads above: true becomes 1, a
            // sync on every blank, and false becomes 0.
            bool syncToVBL = false;
            TransferField(transfer, syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

QualitySettings::QualitySettings(MemLabelId label) : GlobalGameManager(label)
{
    // A new manager is usable before any data is read: it already has the six built-in levels,
    // with the last one current.
    Reset();
}

QualitySettings::~QualitySettings()
{
}

Object* QualitySettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(QualitySettings, label)(label);
}

const TypeRecord* QualitySettings::GetType() const
{
    return &ClassType::QualitySettings;
}

QualitySetting QualitySettings::BuiltinLevel(int index)
{
    struct Row
    {
        const char* name;
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t shadowmask, blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, highQuality;
        float lodBias;
        int32_t raycastBudget;
    };
    // The rows are filled by position, so a column added to Row needs a value at the same place in
    // all six. Settings without a column, such as shadowProjection or the upload budget, keep the
    // defaults of QualitySetting.
    static const Row kRows[kBuiltinLevelCount] = {
        {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    // Index -1 gives "Very Low" and 9 gives "Ultra".
    const Row& row = kRows[QualityRanges::Clamp(index, 0, kBuiltinLevelCount - 1)];
    QualitySetting level;
    level.name = row.name;
    level.pixelLightCount = row.pixelLights;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowCascades = row.cascades;
    level.shadowDistance = row.shadowDistance;
    level.shadowmaskMode = row.shadowmask;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.anisotropic;
    level.antiAliasing = row.antiAliasing;
    level.vSyncCount = row.vSync;
    level.softParticles = row.softParticles;
    // One column drives three settings: soft vegetation, realtime reflection probes and
    // camera-facing billboards are all on from "High" upwards and off below it.
    level.softVegetation = row.highQuality;
    level.realtimeReflectionProbes = row.highQuality;
    level.billboardsFaceCameraPosition = row.highQuality;
    level.lodBias = row.lodBias;
    level.particleRaycastBudget = row.raycastBudget;
    return level;
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    m_Levels.clear();
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        m_Levels.push_back(BuiltinLevel(i));
    // The index of the last level, 5. It relies on the loop above having filled the list from
    // empty.
    m_CurrentQuality = kBuiltinLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    using namespace QualityRanges;
    GlobalGameManager::CheckConsistency();
    // This has to come before the index is clamped at the end, which needs at least one level. A
    // list that was empty ends with "High" at position 0, and the current index becomes 0 too.
    if (m_Levels.empty())
        m_Levels.push_back(BuiltinLevel(kHighLevel));
    // Limits only the fields named in the loop; others, such as the cascade splits, shadowmaskMode
    // and the upload budget, pass through unchanged.
    for (QualitySetting& level : m_Levels)
    {
        level.pixelLightCount = level.pixelLightCount < 0 ? 0 : level.pixelLightCount;
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = OneTwoFour(level.shadowCascades);
        level.antiAliasing = Samples(level.antiAliasing);
        level.shadowDistance = AtLeastZero(level.shadowDistance);
        level.shadowNearPlaneOffset = AtLeastZero(level.shadowNearPlaneOffset);
        level.blendWeights = OneTwoFour(level.blendWeights);
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 4);
        // Written as a negated comparison so that NaN, which fails every ordered comparison, also
        // ends up as 0.01 rather than passing through.
        if (!(level.lodBias > 0.01f))
            level.lodBias = 0.01f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    // With three levels, a stored index of 5 becomes 2.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, static_cast<int32_t>(m_Levels.size()) - 1);
}

// The preference wins over the stored index but is not trusted to fit the list: with six levels, a
// preference of 9 selects level 5. With an empty list the index is left alone, and ApplySettings
// still works because GetCurrent then supplies the built-in "High".
void QualitySettings::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // The level the user chose last; a missing or non-integer value keeps the stored one.
    const int chosen = PlayerPrefs::GetInt(kGraphicsQualityPreferenceKey, m_CurrentQuality);
    if (!m_Levels.empty())
        m_CurrentQuality = QualityRanges::Clamp(chosen, 0, static_cast<int32_t>(m_Levels.size()) - 1);
    ApplySettings();
}

int QualitySettings::GetEffectiveMaximumLODLevel() const
{
    // The larger of the two limits while the world plays, otherwise the level's own. With a level
    // value of 1 and a stripped maximum of 2, the result is 2 during play and 1 outside it.
    const int level = GetCurrent().maximumLODLevel;
    return IsWorldPlaying() && m_StrippedMaximumLODLevel > level ? m_StrippedMaximumLODLevel : level;
}

void QualitySettings::ApplySettings()
{
    // The reference may point into m_Levels and is used again after each target has been called,
    // so a target must not add, remove or replace levels.
    const QualitySetting& level = GetCurrent();
    if (g_QualityTargets.setAnisotropicFiltering != nullptr)
        g_QualityTargets.setAnisotropicFiltering(level.anisotropicTextures, false);
    if (g_QualityTargets.setTextureMipLimit != nullptr)
        g_QualityTargets.setTextureMipLimit(level.textureQuality, true);
    if (g_QualityTargets.setLODBias != nullptr)
        g_QualityTargets.setLODBias(level.lodBias);
    if (g_QualityTargets.setMaximumLODLevel != nullptr)
        g_QualityTargets.setMaximumLODLevel(GetEffectiveMaximumLODLevel());
    // The setter limits the count once more, so a level edited in memory to 3 without a
    // consistency check takes effect as 2.
    SetQualitySettingsBlendWeights(level.blendWeights);
    SetQualitySettingsAsyncUpload(level.asyncUploadTimeSlice, level.asyncUploadBufferSize);
}

void QualitySettings::SetShadowDistance(float distance)
{
    // The setter needs a level of its own to write to, whereas GetCurrent can lend its shared
    // constant one. The value goes into the same level that GetCurrent would return, and
    // m_CurrentQuality is not corrected on the way.
    if (m_Levels.empty())
        m_Levels.push_back(BuiltinLevel(kHighLevel));
    const int32_t index = QualityRanges::Clamp(m_CurrentQuality, 0, static_cast<int32_t>(m_Levels.size()) - 1);
    m_Levels[static_cast<size_t>(index)].shadowDistance = QualityRanges::AtLeastZero(distance);
}

template<class TransferFunction>
void QualitySettings::TransferOldLevels(TransferFunction& transfer)
{
    // The conversions run from the newest format to the oldest, and data of version 3 or lower
    // goes through both blocks. The second then replaces the list, but the index chosen here
    // stays.
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // One default level per platform became the current level: the mobile one counts here.
        int32_t standalone = 0, mobile = 2, editor = 0;
        TransferField(transfer, standalone, "m_DefaultStandaloneQuality");
        TransferField(transfer, mobile, "m_DefaultMobileQuality");
        TransferField(transfer, editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        // Only a list of exactly six is taken to match the built-in levels by position and gets
        // their names. A list of any other length keeps its own.
        if (m_Levels.size() == static_cast<size_t>(kBuiltinLevelCount))
        {
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                m_Levels[static_cast<size_t>(i)].name = BuiltinLevel(i).name;
        }
    }
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // Six fixed levels, stored as fields of their own.
        static const char* const kOldNames[kBuiltinLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        // Such data gets projection 0 in every level, in place of the 1 that BuiltinLevel supplies
        // by default.
        const bool beforeShadowProjection = transfer.IsVersionSmallerOrEqual(2);
        std::vector<QualitySetting> levels;
        for (int i = 0; i < kBuiltinLevelCount; ++i)
        {
            // Each level starts as the built-in one of the same index, and the stored field is
            // then read over it: "Good", at index 3, is read over "High".
            levels.push_back(BuiltinLevel(i));
            TransferField(transfer, levels.back(), kOldNames[i]);
            if (beforeShadowProjection)
                levels.back().shadowProjection = 0;
        }
        m_Levels = std::move(levels);
    }
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_Levels.empty())
    {
        // Built once and shared by every manager, so the reference stays valid after the call
        // returns.
        static const QualitySetting s_High = BuiltinLevel(kHighLevel);
        return s_High;
    }
    // The index is limited for this access only. With three levels and m_CurrentQuality at 7,
    // level 2 is returned while GetCurrentIndex still reports 7.
    const int32_t index = QualityRanges::Clamp(m_CurrentQuality, 0, static_cast<int32_t>(m_Levels.size()) - 1);
    return m_Levels[static_cast<size_t>(index)];
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kVersion);
    TransferField(transfer, m_CurrentQuality, "m_CurrentQuality");
    TransferAlignedArray(transfer, m_Levels, "m_QualitySettings");
    TransferField(transfer, m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    // Comes after the current fields have been transferred, because the conversions inspect and
    // overwrite both m_Levels and m_CurrentQuality; run earlier, their results would be replaced
    // by the reads above.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        TransferOldLevels(transfer);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings* GetQualitySettings()
{
    return static_cast<QualitySettings*>(GetGameManager(kQualitySettingsIndex));
}

QualitySettings* GetQualitySettingsIfExists()
{
    return GetGameManagerIfExistsAs<QualitySettings>(kQualitySettingsIndex, ClassType::QualitySettings);
}
