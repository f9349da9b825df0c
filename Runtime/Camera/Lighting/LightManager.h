// The light manager: every enabled light on an active game object, in registration order, and the
// transform-change system that keeps the lights' cached matrices in step with their transforms.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/LinkedList.h"

class Light;
class SharedLightData;

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Creates the process-wide manager and registers its transform system; Cleanup undoes both.
    static void Initialize();
    static void Cleanup();

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // False when the light is not listed; else whether its transform has no pending change.
    bool IsTransformClean(const Light& light) const;
    // Takes the transforms changed since the last call and refreshes their lights.
    void ApplyTransformChanges();
    // The main directional light, or null; with requireVisible, only lights that culling would keep.
    Light* FindMainLight(bool requireVisible);

    bool IsEmpty() const { return m_Lights.empty(); }
    int GetTransformSystem() const { return m_TransformSystem; }
    // Lights in registration order.
    template <class F>
    void ForEachLight(F&& f) const
    {
        for (ListElement* e = m_Lights.Root()->GetNext(); e != m_Lights.Root(); e = e->GetNext())
            f(*FromElement(e));
    }

private:
    static Light* FromElement(ListElement* element);

    class LightList : public ListBase
    {
    public:
        ListElement* Root() const { return const_cast<ListElement*>(&m_Root); }
        void PushBack(ListElement& element) { InsertBefore(element, m_Root); }
    };
    LightList m_Lights;
    int m_TransformSystem = -1;
};

LightManager* GetLightManager();

// Scores lights for the main light: intensity × luminance of the colour, × 16 with shadows; lights
// never drawn per pixel are skipped; the first of equal scores wins. -1 when none qualifies.
int SelectMainLightIndex(const SharedLightData* const* lights, int count);
// Whether culling keeps a light for a camera mask: not fully baked, a shared layer, intensity at
// least 0.001 and a valid shape.
bool IsLightVisibleForCulling(const SharedLightData& light, uint32_t cullingMask);
