// UnloadUnusedAssetsOperation: collects unused assets between loads. The loading thread closes
// the serialized files nothing uses any more and then waits; the main thread runs the asset
// collector. Queued from the main thread.
#pragma once

#include "Runtime/SceneManager/PreloadManagerOperation.h"

class PreloadManager;

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelId label, int mode) : PreloadManagerOperation(label), m_Mode(mode) {}

    /// A new operation already queued on `manager` (the process-wide one when null); the caller
    /// owns one reference, the queue the other.
    static UnloadUnusedAssetsOperation* Create(int mode, PreloadManager* manager = nullptr);

    void RunOnLoadingThread() override;
    bool IntegrateStep(int) override { return true; }
    void IntegrateOnMainThread() override;
    bool LetsLoadingContinue() override { return false; }
    // The collection is one pass over every live object: after a load's last slice it would
    // stretch that frame past its budget.
    bool NeedsAFrameOfItsOwn() override { return true; }

    int GetMode() const { return m_Mode; }

private:
    int m_Mode;
};
