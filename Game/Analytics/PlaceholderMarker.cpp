/*
 * Registers the marker class and its constructor with the managed runtime.
 */
#include "Game/Analytics/PlaceholderMarker.h"

MR_DESCRIBE(Brelloq::PlaceholderMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlaceholderMarker");
    MR_CTOR(c, ctor);
}
