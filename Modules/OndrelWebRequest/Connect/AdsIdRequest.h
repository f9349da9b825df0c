// The advertising identifier request: listeners wait in a list, the platform's identifier and
// tracking switch are read, and every waiting listener hears the answer once, in order. One per
// process; any thread (the list is guarded by the request's lock).
#pragma once

#include <mutex>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class AdsIdRequest;

class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(AdsIdRequest& request, bool trackingEnabled, const core::string& errorText) = 0;
    virtual ~IAdsIdListener() = default;
};

class AdsIdRequest
{
public:
    /// Reads the identifier (empty when the platform offers none) and the tracking switch.
    using Source = void (*)(core::string& identifier, bool& trackingEnabled);

    explicit AdsIdRequest(Source source = nullptr);
    void RequestAdsId(IAdsIdListener* listener);

    /// Under the lock: the last identifier read.
    core::string GetIdentifier() const;
    bool IsTrackingEnabled() const;

    /// The process's request.
    static AdsIdRequest& Get();

private:
    mutable std::recursive_mutex m_Mutex; // listeners read the answer while it is held
    Source m_Source;
    core::string m_Identifier{kMemOndrelConnect};
    bool m_TrackingEnabled = false;
    core::string m_Error{kMemOndrelConnect}; // this platform reports no errors
    dynamic_array<IAdsIdListener*> m_Pending{kMemOndrelConnect};
};
