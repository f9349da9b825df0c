// The versioned handle of a `Playable`: {handle node, version}, valid while the node's version
// equals the handle's; the null handle is {null, 10}. Any thread may copy and compare handles;
// the target itself belongs to the main thread.
#pragma once

#include "Runtime/Director/Core/HandleNode.h"

class Playable;
using HPlayable = VersionedHandle<Playable>;
