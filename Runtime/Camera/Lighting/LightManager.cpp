/*
 * Keeps the list of lights and refreshes a light's cached transform data only when its transform
 * has changed. Construction registers a system with the transform-change dispatch, and adding or
 * removing a light switches that system's interest in the light's transform on or off. The
 * dispatch then collects changes until ApplyTransformChanges takes them and passes each one to the
 * Light component on the same game object. The main-light search walks the same list, filters it
 * with the culling test and scores what is left.
 */
#include "Runtime/Camera/Lighting/LightManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
LightManager* g_LightManager = nullptr;
// The dispatch the system was registered with (tests install their own).
TransformChangeDispatch* g_LightTransformDispatch = nullptr;

// Position, rotation and scale changes.
constexpr uint32_t kLightTransformChanges = TransformChangeDispatch::kTranslationChange |
    TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange;

Transform* LightTransform(const Light& light)
{
    GameObject* go = light.GetGameObject();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

// A light without a game object, transform or hierarchy is skipped. So is every light once another
// dispatch is installed, because the system index was handed out by the dispatch the manager
// registered with and means nothing to a different one.
void SetLightTransformInterest(const Light& light, int system, bool interested)
{
    Transform* transform = LightTransform(light);
    if (transform == nullptr || system < 0 || g_LightTransformDispatch == nullptr ||
        g_LightTransformDispatch != GetTransformChangeDispatch())
        return;
    const TransformAccess& access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        g_LightTransformDispatch->SetSystemInterested(*access.hierarchy, access.index, system, interested);
}
} // namespace

LightManager::LightManager()
{
    // Remembered so that later calls can tell whether the current dispatch is still the one that
    // issued m_TransformSystem. Without a dispatch the index stays -1 and change tracking is off.
    g_LightTransformDispatch = GetTransformChangeDispatch();
    if (g_LightTransformDispatch != nullptr)
        m_TransformSystem = g_LightTransformDispatch->RegisterSystem("LightManager::kSystemTRS", kLightTransformChanges);
}

LightManager::~LightManager()
{
    m_Lights.clear();
    // Unregisters only from the dispatch that issued the index; in another dispatch the same
    // number could belong to a different system.
    if (m_TransformSystem >= 0 && g_LightTransformDispatch != nullptr && g_LightTransformDispatch == GetTransformChangeDispatch())
        g_LightTransformDispatch->UnregisterSystem(m_TransformSystem);
    m_TransformSystem = -1;
    g_LightTransformDispatch = nullptr;
}

void LightManager::Initialize()
{
    // A repeated call keeps the existing manager and its lights.
    if (g_LightManager == nullptr)
        g_LightManager = ONDREL_NEW(LightManager, kMemRenderer)();
}

void LightManager::Cleanup()
{
    if (g_LightManager != nullptr)
        ONDREL_DELETE(g_LightManager, kMemRenderer);
    g_LightManager = nullptr;
}

LightManager* GetLightManager()
{
    return g_LightManager;
}

Light* LightManager::FromElement(ListElement* element)
{
    return static_cast<Light*>(element);
}

void LightManager::AddLight(Light& light)
{
    // The list inserts before its root, which is the tail, so adding a listed light again moves it
    // to the end instead of listing it twice.
    m_Lights.PushBack(light); // unlinks it from any list first
    SetLightTransformInterest(light, m_TransformSystem, true);
}

void LightManager::RemoveLight(Light& light)
{
    light.RemoveFromList();
    // Clearing the interest also clears a pending change bit.
    SetLightTransformInterest(light, m_TransformSystem, false);
}

bool LightManager::IsTransformClean(const Light& light) const
{
    if (!light.IsInList())
        return false;
    Transform* transform = LightTransform(light);
    // With no transform, system or hierarchy there is nowhere a change could be pending, so the
    // light counts as clean.
    if (transform == nullptr || m_TransformSystem < 0)
        return true;
    const TransformAccess& access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return true;
    // Each system owns one bit of the transform's 64-bit mask: system 3 tests bit value 8. The
    // shifted one must be 64 bits wide for systems from 32 up.
    return (access.hierarchy->changedSystems[access.index] & (uint64_t{1} << m_TransformSystem)) == 0;
}

void LightManager::ApplyTransformChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // The pending mask lets a frame in which no light moved return before the temporary array is
    // made.
    if (dispatch == nullptr || dispatch != g_LightTransformDispatch || m_TransformSystem < 0 ||
        (dispatch->GetPendingSystems() & (uint64_t{1} << m_TransformSystem)) == 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(m_TransformSystem, changed);
    for (const TransformAccess& access : changed)
    {
        // Changes arrive as hierarchy and index pairs, so the light is found by going from
        // transform to game object to component; an entry that breaks off on the way is skipped.
        Transform* transform = access.hierarchy != nullptr ? access.hierarchy->transformObjects[access.index] : nullptr;
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        Component* component = go != nullptr ? go->QueryComponentByType(ClassType::Light) : nullptr;
        if (component != nullptr)
            static_cast<Light*>(component)->UpdateTransformData();
    }
}

Light* LightManager::FindMainLight(bool requireVisible)
{
    // Both arrays are filled in step, so the index chosen among the records also picks the Light.
    dynamic_array<Light*> candidates(kMemTempAlloc);
    dynamic_array<const SharedLightData*> records(kMemTempAlloc);
    ForEachLight([&](Light& light) {
        if (light.GetLightType() != kLightDirectional)
            return;
        if (requireVisible)
        {
            // Brings the light's transform up to date before its record is read.
            light.EnsureTransformUpToDate();
            // With all mask bits set, the layer test rejects only a light whose own culling mask
            // is zero.
            if (!IsLightVisibleForCulling(light.GetLightData(), 0xFFFFFFFFu))
                return;
        }
        candidates.push_back(&light);
        records.push_back(&light.GetLightData());
    });
    const int index = SelectMainLightIndex(records.data(), static_cast<int>(records.size()));
    return index >= 0 ? candidates[index] : nullptr;
}

int SelectMainLightIndex(const SharedLightData* const* lights, int count)
{
    int best = -1;
    // Starts below zero so that a black or zero-intensity light, scoring 0, can still be chosen
    // when nothing scores higher.
    float bestScore = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = light.m_Intensity * (0.3f * light.m_Color.r + 0.59f * light.m_Color.g + 0.11f * light.m_Color.b);
        // A white light of intensity 2 without shadows scores 2, while one of intensity 0.5 with
        // shadows scores 0.5 × 16 = 8 and wins.
        if (light.m_Shadows.m_Type != kLightShadowsNone)
            score *= 16.0f;
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

bool IsLightVisibleForCulling(const SharedLightData& light, uint32_t cullingMask)
{
    // The negated comparison also rejects a NaN intensity, which a plain "less than 0.001" test
    // would let through.
    if (light.GetBakedKind() == 2 || (cullingMask & light.m_CullingMask) == 0 || !(light.m_Intensity >= 0.001f))
        return false;
    // Range and angle are checked only for the types that use them; a directional light passes
    // with any values there.
    if (light.m_Type == kLightPoint && light.m_Range < 1e-8f)
        return false;
    if (light.m_Type == kLightSpot && (light.m_Range < 0.001f || light.m_SpotAngle < 0.001f))
        return false;
    return true;
}
