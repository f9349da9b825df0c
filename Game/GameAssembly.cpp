// The game assembly's image: declared even before any of its classes is described, so that the
// build's assembly list always carries it.
#include "Game/GameAssembly.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

MR_ASSEMBLY(Brelloq::kGameAssembly);
