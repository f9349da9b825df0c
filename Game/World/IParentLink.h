// IParentLink: a node of the game's ownership tree (an item carried by a walker, a piece placed
// on a carrier, a member of a group), which is not the transform hierarchy. A node holds its
// owner and the list of what it owns; ParentLinks changes both sides together. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class IParentLink : public virtual mr::Interface
{
public:
    using ChildList = System::Collections::Generic::List<mr::Ref<IParentLink>>;

    // The owner, or null.
    virtual mr::Ref<IParentLink> get_Parent() = 0;
    virtual void set_Parent(mr::Ref<IParentLink> value) = 0;
    // The owned nodes, or null when the list was never made.
    virtual mr::Ref<ChildList> get_Children() = 0;
    virtual void set_Children(mr::Ref<ChildList> value) = 0;
    // A message passed along the owner chain; its meaning belongs to the implementing class.
    virtual void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) = 0;
    // Whether the node, or what it carries, is in use by an item of that mode.
    virtual bool QueryItems(int32_t mode, int32_t option) = 0;
};
} // namespace Brelloq
