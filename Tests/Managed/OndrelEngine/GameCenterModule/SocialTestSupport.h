// What the Game Center module's tests share: the module's statics put back as its static
// constructor leaves them (they are process-wide, and each case must start and end clean), and
// managed callbacks that record what they were called with. Main thread.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"

namespace SocialTesting
{
namespace social = OndrelEngine::SocialPlatforms;
namespace gc = OndrelEngine::SocialPlatforms::GameCenter;

inline void ResetSocialStatics()
{
    gc::GameCenterPlatform::S(); // its static constructor first
    auto& s = gc::GameCenterPlatform::StaticsStorage();
    s.s_PendingAuthenticate = {};
    s.s_PendingReset = {};
    s.s_LocalUser = {};
    s.s_DescriptionCache = social::DescriptionArray::New(0);
    s.s_FriendProfiles = social::ProfileArray::New(0);
    s.s_UserProfiles = social::ProfileArray::New(0);
    s.s_Leaderboards = mr::New<System::Collections::Generic::List<mr::Ref<gc::GcLeaderboard>>>();
    social::SocialPlatformSelector::S();
    social::SocialPlatformSelector::StaticsStorage().instance = {};
}

/// The lines the recording callbacks wrote, in order.
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

/// A callback(bool) that records "<name> <true|false>".
inline mr::Ref<social::SuccessCallback> RecordSuccess(const char* name)
{
    return mr::New<social::SuccessCallback>(mr::FromLambda([name](bool success) { Heard().push_back(std::string(name) + (success ? " true" : " false")); }));
}

/// A callback(bool, string) that records "<name> <true|false> <error or null>".
inline mr::Ref<social::SuccessAndErrorCallback> RecordSuccessAndError(const char* name)
{
    return mr::New<social::SuccessAndErrorCallback>(mr::FromLambda([name](bool success, mr::String error) {
        Heard().push_back(std::string(name) + (success ? " true " : " false ") + (error ? error.ToUtf8() : std::string("null")));
    }));
}

/// A callback over an array that records "<name> <length>".
template <class D>
mr::Ref<D> RecordLength(const char* name)
{
    return mr::New<D>(mr::FromLambda([name](auto array) { Heard().push_back(std::string(name) + " " + std::to_string(array ? array.get_Length() : -1)); }));
}
} // namespace SocialTesting
