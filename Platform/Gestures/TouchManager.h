// The gesture kit's touch manager: the scene's one table of live pointers. Input sources begin,
// move, end and cancel pointers through it; each change goes at once to every enabled gesture.
// The table holds at most kMaxPointers; a touch beyond that, or at a position that is no finite
// number, is refused with one error and gets a pointer of id -1. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/Gestures/Gesture.h"
#include "Platform/Gestures/Pointer.h"

namespace Gestures
{
class TouchManager : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TouchManager, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kMaxPointers = 32;
    using PointerList = System::Collections::Generic::List<mr::Ref<Pointer>>;

    struct Statics
    {
        mr::Ref<TouchManager> instance;
    };
    MR_STATICS(Statics)
public:
    mr::Ref<PointerList> pointers;
    int32_t nextId;
    bool reportedFull;
    bool reportedBadPosition;

    void ctor()
    {
        pointers = mr::New<PointerList>();
        Base::ctor();
    }
    // The enabled manager, or null when the scene has none.
    static mr::Ref<TouchManager> get_Instance();

    int32_t get_PointersCount() { return pointers->get_Count(); }
    // The pointer at index (0 to PointersCount - 1), or null outside.
    mr::Ref<Pointer> GetPointer(int32_t index);
    // Cancels the pointer: the gestures see it cancelled, not ended. With shouldReturn a new
    // pointer begins at once at the same place with the same tags. An unknown id does nothing.
    void CancelPointer(int32_t id, bool shouldReturn);

    // The input sources' side.
    mr::Ref<Pointer> BeginPointer(OndrelEngine::Vector2 position, mr::Ref<Tags> tags);
    void MovePointer(int32_t id, OndrelEngine::Vector2 position);
    void EndPointer(int32_t id);

    void OnEnable();
    // Cancels every pointer it holds.
    void OnDisable();

private:
    int32_t IndexOf(int32_t id);
    bool CheckPosition(OndrelEngine::Vector2 position);
};
} // namespace Gestures
