/*
 * Answers a reachability query from the device profile or, when that names no state, from the
 * host's interface list. The address only has to be non-null: it is not kept, so the answer does
 * not depend on it.
 */
#include "Platform/SystemConfiguration/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "Platform/UIKit/DeviceProfile.h"

NSRef<SCNetworkReachability> SCNetworkReachability::CreateWithAddress(const sockaddr* address)
{
    if (address == nullptr)
        return nullptr;
    return NSRef<SCNetworkReachability>::Adopt(new SCNetworkReachability());
}

bool SCNetworkReachability::GetFlags(uint32_t& flags) const
{
    // Cleared first, so a failure leaves no stale bits with the caller.
    flags = 0;
    switch (GetDeviceProfile().reachability)
    {
        // A successful answer of "not reachable": true with no flags.
        case 0: return true;
        case 1: flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN; return true;
        case 2: flags = kSCNetworkReachabilityFlagsReachable; return true;
        default: break;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface may have no address, so null is ruled out before the family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6)
        {
            flags = kSCNetworkReachabilityFlagsReachable;
            break;
        }
    }
    // Reached after the break as well, so the list is freed on both ways out.
    freeifaddrs(list);
    return true;
}
