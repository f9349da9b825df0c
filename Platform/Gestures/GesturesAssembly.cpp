// The gesture kit's image: declared even before any of its classes is described, so that the
// build's assembly list always carries it.
#include "Platform/Gestures/GesturesAssembly.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

MR_ASSEMBLY(Gestures::kGesturesAssembly);
