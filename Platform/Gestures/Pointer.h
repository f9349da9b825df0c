// The gesture kit's pointers: Pointer (one finger or mouse touch the touch manager tracks, by id,
// with its current and previous screen position in pixels) and Tags (the labels an input source
// gives the touches it begins). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Platform/Gestures/GesturesAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Gestures
{
class Tags : public mr::Object
{
    MR_CLASS(Tags, mr::Object)
public:
    // The tag of touches that a mouse makes.
    static constexpr const char* kInputMouse = "Mouse";

    mr::Ref<System::Collections::Generic::List<mr::String>> tags;

    void ctor();
    // One tag.
    void ctor(mr::String tag);
    // A copy of other's tags (none for null).
    void ctor(mr::Ref<Tags> other);
    bool HasTag(mr::String tag);
    int32_t get_Count() { return tags->get_Count(); }
};

class Pointer : public mr::Object
{
    MR_CLASS(Pointer, mr::Object)
public:
    // -1 for a touch the manager did not take (no manager, a full table, a position that is no
    // number): moving or ending it does nothing.
    int32_t id;
    OndrelEngine::Vector2 position;
    OndrelEngine::Vector2 previousPosition;
    mr::Ref<Tags> tags;

    void ctor(int32_t pointerId, OndrelEngine::Vector2 at, mr::Ref<Tags> pointerTags);
    int32_t get_Id() { return id; }
    OndrelEngine::Vector2 get_Position() { return position; }
    OndrelEngine::Vector2 get_PreviousPosition() { return previousPosition; }
    mr::Ref<Tags> get_Tags() { return tags; }
};
} // namespace Gestures
