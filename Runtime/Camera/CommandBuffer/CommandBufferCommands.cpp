#include "Runtime/Camera/CommandBuffer/CommandBufferCommands.h"
