#include "Modules/OndrelWebRequest/Connect/AdsIdRequest.h"

#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"

namespace
{
void PlatformSource(core::string& identifier, bool& trackingEnabled)
{
    GetAdvertisingInfo(identifier, trackingEnabled);
}
} // namespace

AdsIdRequest::AdsIdRequest(Source source) : m_Source(source != nullptr ? source : &PlatformSource)
{
}

AdsIdRequest& AdsIdRequest::Get()
{
    static AdsIdRequest request;
    return request;
}

void AdsIdRequest::RequestAdsId(IAdsIdListener* listener)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (listener != nullptr)
            m_Pending.push_back(listener);
    }
    core::string identifier(kMemOndrelConnect);
    bool tracking = false;
    m_Source(identifier, tracking);
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Identifier = identifier;
    m_TrackingEnabled = tracking;
    dynamic_array<IAdsIdListener*> pending(kMemOndrelConnect);
    pending.swap(m_Pending);
    for (IAdsIdListener* waiting : pending)
        waiting->OnAdsIdReceived(*this, tracking, m_Error);
}

core::string AdsIdRequest::GetIdentifier() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Identifier;
}

bool AdsIdRequest::IsTrackingEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_TrackingEnabled;
}
