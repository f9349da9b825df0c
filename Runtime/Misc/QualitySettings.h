// The settings of the current quality level that the engine core reads. Main thread writes;
// reads from any thread see the last value written.
#pragma once

#include <cstdint>

// Bones per vertex for skinned meshes whose renderer sets no count of its own: 1, 2 or 4
// (other values are clamped to those: below 1 gives 1, 3 gives 2, above 4 gives 4).
int32_t GetQualitySettingsBlendWeights();
void SetQualitySettingsBlendWeights(int32_t blendWeights);

// The asynchronous upload's slice per frame (milliseconds) and staging buffer (MiB); every
// built-in level has 2 and 4.
int32_t GetQualitySettingsAsyncUploadTimeSlice();
int32_t GetQualitySettingsAsyncUploadBufferSize();
void SetQualitySettingsAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB);
