// The gesture kit's input-source base: a component that feeds touches into the scene's touch
// manager. Its enable finds the manager (an error, and no touches, when the scene has none); its
// disable forgets it. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/Gestures/TouchManager.h"

namespace Gestures
{
class TouchInputSource : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TouchInputSource, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<TouchManager> manager;

    void ctor() { Base::ctor(); }
    // Overrides call the base first (OnEnable) or last (OnDisable).
    virtual void OnEnable();
    virtual void OnDisable();

    // A new touch at position (pixels); without a manager a pointer of id -1 that nothing tracks.
    mr::Ref<Pointer> BeginTouch(OndrelEngine::Vector2 position, mr::Ref<Tags> tags);
    // The one-argument begin that sources override to give their own tags; here no tags.
    virtual mr::Ref<Pointer> BeginTouch(OndrelEngine::Vector2 position) { return BeginTouch(position, nullptr); }
    void MoveTouch(int32_t id, OndrelEngine::Vector2 position);
    void EndTouch(int32_t id);
    void CancelTouch(int32_t id);
};
} // namespace Gestures
