/*
 * Works the answer out afresh on each call by comparing the two ids as strings, and gives false
 * while no entry is current.
 */
#include "Game/Guide/CurrentItemMarker.h"

#include "Game/Scenes/SceneEntry.h"

namespace Brelloq
{
bool CurrentItemMarker::IsCurrent()
{
    mr::Ref<SceneEntry> current = SceneEntry::get_Current();
    return current && mr::String::Equals(current->id, id);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CurrentItemMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CurrentItemMarker");
    MR_FIELD(c, id, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsCurrent, mr::Public);
}
