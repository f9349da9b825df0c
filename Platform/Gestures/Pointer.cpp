/*
 * Builds tag sets and pointers, and describes both classes to the managed runtime. Each Tags
 * constructor makes its own list first, so the search and the count can use it without a null
 * check.
 */
#include "Platform/Gestures/Pointer.h"

namespace Gestures
{
void Tags::ctor()
{
    Base::ctor();
    tags = mr::New<System::Collections::Generic::List<mr::String>>();
}

void Tags::ctor(mr::String tag)
{
    ctor();
    // A null tag gives an empty set, not a set holding a null entry.
    if (tag)
        tags->Add(tag);
}

void Tags::ctor(mr::Ref<Tags> other)
{
    ctor();
    if (!other)
        return;
    for (int32_t i = 0; i < other->tags->get_Count(); ++i)
        tags->Add(other->tags->get_Item(i));
}

bool Tags::HasTag(mr::String tag)
{
    for (int32_t i = 0; i < tags->get_Count(); ++i)
        if (mr::String::Equals(tags->get_Item(i), tag))
            return true;
    return false;
}

void Pointer::ctor(int32_t pointerId, OndrelEngine::Vector2 at, mr::Ref<Tags> pointerTags)
{
    Base::ctor();
    id = pointerId;
    position = at;
    // Both positions start equal, so the movement between them is zero until the first move.
    previousPosition = at;
    // The caller's set is kept, not copied, so pointers begun with the same Tags share it. Null
    // becomes a new empty set.
    tags = pointerTags ? pointerTags : mr::New<Tags>();
}
} // namespace Gestures

MR_DESCRIBE(Gestures::Tags, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "Tags").Serializable();
    MR_FIELD(c, tags, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Gestures::Tags>));
    MR_METHOD(c, HasTag, mr::Public);
    MR_METHOD(c, get_Count, mr::Public);
}

MR_DESCRIBE(Gestures::Pointer, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "Pointer").Sealed();
    MR_FIELD(c, id, mr::Private);
    MR_FIELD(c, position, mr::Private);
    MR_FIELD(c, previousPosition, mr::Private);
    MR_FIELD(c, tags, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Id, mr::Public);
    MR_METHOD(c, get_Position, mr::Public);
    MR_METHOD(c, get_PreviousPosition, mr::Public);
    MR_METHOD(c, get_Tags, mr::Public);
}
