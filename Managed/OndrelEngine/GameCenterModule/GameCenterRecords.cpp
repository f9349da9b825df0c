/*
 * Turns the raw records filled in by the engine into social records and registers the raw types
 * with the managed runtime. Each Make method builds a new object from one record: integer flags
 * become booleans, second counts become dates through DateOfSeconds, and the two halves of a score
 * are joined by Value. StoreInArray goes one step further and puts the new profile into the
 * caller's array, after checking the index.
 */
#include "Managed/OndrelEngine/GameCenterModule/GameCenterRecords.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/GameCenterModule/GameCenterModuleAssembly.h"

namespace OndrelEngine::SocialPlatforms::GameCenter
{
// A negative count gives a date before 1970, and 86400 gives 1970-01-02 00:00:00. A double holds
// each 32-bit count exactly, so the cast loses nothing.
System::DateTime DateOfSeconds(int32_t seconds)
{
    System::DateTime epoch;
    System::DateTime::Construct(epoch, 1970, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Unspecified);
    return System::DateTime::AddSeconds(epoch, static_cast<double>(seconds));
}

mr::Ref<SocialUserProfile> GcUserProfileData::MakeUserProfile() const
{
    // The record carries no presence, so the profile starts as Offline. The friend test wants
    // exactly 1, unlike the non-zero tests of the achievement flags below: a 2 means no friend
    // here, but hidden there.
    return mr::New<SocialUserProfile>(displayName, playerId, friendFlag == 1, SocialUserState::Offline, image);
}

void GcUserProfileData::StoreInArray(ProfileArray& array, int32_t index) const
{
    const int32_t length = array.get_Length(); // a null array raises NullReferenceException
    // With a length of 3, indexes 0 to 2 pass, while 3 or -1 is logged and dropped without
    // building a profile. The method returns normally, so one stray record does not stop the
    // caller.
    if (index < 0 || index >= length)
    {
        const std::string line = "Game Center: a player record for index " + std::to_string(index) + " does not fit the " +
                                 std::to_string(length) + " players being loaded; it is left out";
        OndrelEngine::Debug::Log(mr::String::FromUtf8(line.c_str()));
        return;
    }
    array[index] = MakeUserProfile();
}

mr::Ref<SocialAchievementDescription> GcAchievementDescriptionData::MakeDescription() const
{
    return mr::New<SocialAchievementDescription>(m_Id, m_TitleText, m_Image, m_AchievedText, m_UnachievedText, m_HiddenFlag != 0, m_PointValue);
}

mr::Ref<SocialAchievement> GcAchievementData::MakeAchievement() const
{
    return mr::New<SocialAchievement>(m_Id, m_Percent, m_CompletedFlag != 0, m_HiddenFlag != 0, DateOfSeconds(m_ReportedSeconds));
}

int64_t GcScoreData::Value() const
{
    // Both words pass through uint32_t before widening; otherwise a negative low word would spread
    // its sign over the high half. High 0 with low -1 gives 4294967295, high 1 with low 5 gives
    // 4294967301, and high -1 with low -1 gives -1.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHighWord)) << 32) | static_cast<uint32_t>(m_ValueLowWord));
}

mr::Ref<SocialScore> GcScoreData::MakeScore() const
{
    return mr::New<SocialScore>(m_LeaderboardId, Value(), m_PlayerId, DateOfSeconds(m_DateSeconds), m_FormattedText, m_RankValue);
}
} // namespace OndrelEngine::SocialPlatforms::GameCenter

// Only data fields are listed, here and for the three records below; the C++ conversion methods
// are not part of the description.
MR_DESCRIBE_VALUE(OndrelEngine::SocialPlatforms::GameCenter::GcUserProfileData, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GcUserProfileData");
    MR_FIELD(c, displayName, mr::Public);
    MR_FIELD(c, playerId, mr::Public);
    MR_FIELD(c, friendFlag, mr::Public);
    MR_FIELD(c, image, mr::Public);
}
MR_DESCRIBE_VALUE(OndrelEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GcAchievementDescriptionData");
    MR_FIELD(c, m_Id, mr::Public);
    MR_FIELD(c, m_TitleText, mr::Public);
    MR_FIELD(c, m_Image, mr::Public);
    MR_FIELD(c, m_AchievedText, mr::Public);
    MR_FIELD(c, m_UnachievedText, mr::Public);
    MR_FIELD(c, m_HiddenFlag, mr::Public);
    MR_FIELD(c, m_PointValue, mr::Public);
}
MR_DESCRIBE_VALUE(OndrelEngine::SocialPlatforms::GameCenter::GcAchievementData, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GcAchievementData");
    MR_FIELD(c, m_Id, mr::Public);
    MR_FIELD(c, m_Percent, mr::Public);
    MR_FIELD(c, m_CompletedFlag, mr::Public);
    MR_FIELD(c, m_HiddenFlag, mr::Public);
    MR_FIELD(c, m_ReportedSeconds, mr::Public);
}
MR_DESCRIBE_VALUE(OndrelEngine::SocialPlatforms::GameCenter::GcScoreData, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GcScoreData");
    MR_FIELD(c, m_LeaderboardId, mr::Public);
    MR_FIELD(c, m_ValueLowWord, mr::Public);
    MR_FIELD(c, m_ValueHighWord, mr::Public);
    MR_FIELD(c, m_DateSeconds, mr::Public);
    MR_FIELD(c, m_FormattedText, mr::Public);
    MR_FIELD(c, m_PlayerId, mr::Public);
    MR_FIELD(c, m_RankValue, mr::Public);
}
