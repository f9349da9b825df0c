// The bone matrices a skinning job computed for one renderer and frame, with the job's fence;
// shared between the job, the main thread and the device's bone upload, which drops it after
// uploading. Reference counted: any thread may release it.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"

struct SkinningData : ThreadSharedObject<SkinningData>
{
    explicit SkinningData(MemLabelId label) : ThreadSharedObject(label), bones(label) {}
    ~SkinningData() override {}

    int32_t GetBoneCount() const { return static_cast<int32_t>(bones.size()); }
    // Drops the caller's reference (the bone upload's, after uploading); null is allowed.
    static void ReleaseIfNotNull(SkinningData* data)
    {
        if (data != nullptr)
            data->Release();
    }

    JobFence fence;                   // the job that fills the bones; empty when none
    dynamic_array<Matrix4x4f> bones; // 64 bytes each
};
