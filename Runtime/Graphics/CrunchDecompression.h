// Decoding of crunched texture data (a Crunch stream per texture) into the plain block data of
// the matching GPU format. The texture classes call it when they upload or read back crunched
// data; the asynchronous uploader runs it as a job (DoDeCruncherJob). The stream decoder itself
// is Runtime/Graphics/Crunch/CrunchDecompress.h. Any thread.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

struct AsyncUploadRequest;

/// Decodes `levelCount` levels of `faceCount` faces from the stream (`size` bytes). Answers a new
/// buffer allocated under `label` (freed by the caller with ONDREL_FREE), or null on failure (with
/// an error in the log); on success `size` becomes the buffer's size and `format` the decoded
/// texture format. The stream's size, level count and face count must be the caller's.
uint8_t* DecompressCrunchedTexture(const void* data, uint32_t& size, int32_t& format, int levelCount, int width, int height,
    int faceCount, MemLabelId label);

/// The upload manager's decode job: decodes the request's staged stream into its decoded data
/// (label TempJobAlloc), or reports "DoDeCruncherJob failed." and leaves it without.
void DoDeCruncherJob(AsyncUploadRequest* request);
