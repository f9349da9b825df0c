// What command-buffer execution offers beside RenderingCommandBuffer::Execute: the sub-mesh rule
// of renderer draws and the pass application the draw commands use. Main thread.
#pragma once

#include "Runtime/Camera/RenderLoops/DrawBatcher.h"

struct StaticBatchInfo;

// The sub-mesh a renderer draw reaches: negative counts as 0, at or past a statically batched
// node's count as its last, then offset by the node's first batched sub-mesh.
int CommandBufferRendererSubMesh(const StaticBatchInfo& batch, int subMesh);

// How the draw commands apply material passes: the shader system's unless a test installs its
// own. Returns the previous function; null restores the default.
DrawPassApplyFunc SetCommandBufferPassApplyFunction(DrawPassApplyFunc apply);
