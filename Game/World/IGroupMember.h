// IGroupMember and IExcludedOwners: what a carrier asks of its members. A group member hears when
// its carrier's group is attached (linked into the world as a whole) and released; a node with
// excluded owners names the carriers that must not claim it. Main thread.
#pragma once

#include "Game/World/IParentLink.h"

namespace Brelloq
{
class IGroupMember : public virtual mr::Interface
{
public:
    virtual void OnGroupAttached() = 0;
    virtual void OnGroupDetached() = 0;
};

class IExcludedOwners : public virtual mr::Interface
{
public:
    // The owners that may not claim this node (null or empty: none).
    virtual mr::Ref<IParentLink::ChildList> get_ExcludedOwners() = 0;
};
} // namespace Brelloq
