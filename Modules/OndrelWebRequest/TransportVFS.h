// The local-file transport: serves "file://" URLs of this device synchronously from the request's
// step runner, through the engine's file accessor. GET only.
#pragma once

#include <atomic>

#include "Modules/OndrelWebRequest/OndrelWebRequestTransport.h"

class TransportVFS : public OndrelWebRequestTransport
{
public:
    /// Bytes read per block.
    static constexpr size_t kBlockSize = 32768;

    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void ReleaseConnection() override {}
    void CancelConnection() override {}
    int32_t GetError() override;
    int32_t Send(const WebRequestSendParameters& parameters) override;
    int32_t GetErrorForResponse() override { return 0; }
    int64_t GetResponseCode() override { return m_ResponseCode.load(std::memory_order_acquire); }
    bool IsLocal() override { return true; }

private:
    std::atomic<bool> m_Aborted{false};
    std::atomic<int64_t> m_ResponseCode{0};
};
