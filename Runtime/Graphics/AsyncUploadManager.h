// The asynchronous upload of texture and mesh data: the device runs one time slice of it per
// frame and waits on it when a load needs its data now. Main thread (or the render thread that
// runs the device).
#pragma once

class GfxDevice;
struct AsyncUploadCommand;

class AsyncUploadManager
{
public:
    // Runs uploads for at most `timeSliceMs` with `device`.
    void RunTimeSlice(GfxDevice& device, int timeSliceMs, int bufferSizeMB, int setting);
    // One step of waiting for uploads in flight; false when nothing is pending.
    bool WaitStep();
    // Whether the command is still in `state` (false for null: nothing to wait for).
    bool CommandHasState(const AsyncUploadCommand* command, int state) const;

    int GetTimeSliceCount() const { return m_TimeSlices; }

private:
    int m_TimeSlices = 0;
};

AsyncUploadManager& GetAsyncUploadManager();
