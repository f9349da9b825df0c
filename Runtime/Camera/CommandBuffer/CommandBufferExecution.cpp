#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

void RenderingCommandBuffer::Execute(ShaderPassContext&, RenderNodeQueue&, bool, dynamic_array<TempRTPair>*, int, RenderTexture*)
{
}
