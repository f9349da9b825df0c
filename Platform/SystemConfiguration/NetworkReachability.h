// Network reachability as the system reports it for an address, without sending any traffic:
// the device profile's answer when it sets one, else "reachable" when a running non-loopback
// interface has an address. Any thread.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "Platform/Foundation/NSObject.h"

enum SCNetworkReachabilityFlags : uint32_t
{
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

class SCNetworkReachability : public NSObject
{
public:
    const char* ClassName() const override { return "SCNetworkReachability"; }
    /// Null for a null address.
    static NSRef<SCNetworkReachability> CreateWithAddress(const sockaddr* address);
    /// False when the flags cannot be told.
    bool GetFlags(uint32_t& flags) const;

private:
    SCNetworkReachability() = default;
};
