// Decoding of crunched texture data (a Crunch stream per texture) into the plain block data of
// the matching GPU format. The texture classes call it when they upload or read back crunched
// data; the asynchronous uploader runs it as a job. Any thread.
//
// This build carries no Crunch decoder yet: the call answers null, and every caller takes its
// failure path (the texture is not uploaded, extraction reports its own error). The decoder
// replaces this unit under the same name and signature.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

/// Decodes `levelCount` levels of `faceCount` faces from the stream (`size` bytes). Answers a new
/// buffer allocated under `label` (freed by the caller with ONDREL_FREE), or null on failure;
/// on success `size` becomes the buffer's size and `format` the decoded texture format.
uint8_t* DecompressCrunchedTexture(const void* data, uint32_t& size, int32_t& format, int levelCount, int width, int height,
    int faceCount, MemLabelId label);
