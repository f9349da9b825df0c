// The exchange records the native Game Center layer hands the managed platform: one value per
// player, achievement, achievement description or score, in the byte layouts the engine writes
// (strings and textures are 8-byte references), and their conversions into the social records.
// The conversions check nothing: null texts and images pass into the new record. Main thread.
#pragma once

#include <cstddef>

#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"

namespace OndrelEngine::SocialPlatforms::GameCenter
{
/// A date the engine gives in whole seconds since 1970-01-01 00:00:00 (kind unspecified).
System::DateTime DateOfSeconds(int32_t seconds);

struct GcUserProfileData
{
    mr::String displayName;
    mr::String playerId;
    int32_t friendFlag; // 1: a friend; any other value: not
    mr::Ref<OndrelEngine::Texture2D> image;

    mr::Ref<SocialUserProfile> MakeUserProfile() const;
    /// Stores the profile at `index`; an index outside the array is logged and nothing stored.
    void StoreInArray(ProfileArray& array, int32_t index) const;
};
static_assert(sizeof(GcUserProfileData) == 32 && offsetof(GcUserProfileData, friendFlag) == 16 && offsetof(GcUserProfileData, image) == 24,
    "the engine's player record");

struct GcAchievementDescriptionData
{
    mr::String m_Id;
    mr::String m_TitleText;
    mr::Ref<OndrelEngine::Texture2D> m_Image;
    mr::String m_AchievedText;
    mr::String m_UnachievedText;
    int32_t m_HiddenFlag; // non-zero: hidden
    int32_t m_PointValue;

    mr::Ref<SocialAchievementDescription> MakeDescription() const;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48 && offsetof(GcAchievementDescriptionData, m_HiddenFlag) == 40 &&
                  offsetof(GcAchievementDescriptionData, m_PointValue) == 44,
    "the engine's achievement description record");

struct GcAchievementData
{
    mr::String m_Id;
    double m_Percent;
    int32_t m_CompletedFlag; // non-zero: completed
    int32_t m_HiddenFlag;    // non-zero: hidden
    int32_t m_ReportedSeconds;

    mr::Ref<SocialAchievement> MakeAchievement() const;
};
static_assert(sizeof(GcAchievementData) == 32 && offsetof(GcAchievementData, m_CompletedFlag) == 16 &&
                  offsetof(GcAchievementData, m_ReportedSeconds) == 24,
    "the engine's achievement record");

struct GcScoreData
{
    mr::String m_LeaderboardId;
    int32_t m_ValueLowWord; // taken unsigned
    int32_t m_ValueHighWord;
    int32_t m_DateSeconds;
    mr::String m_FormattedText;
    mr::String m_PlayerId;
    int32_t m_RankValue;

    /// The 64-bit value of the two words.
    int64_t Value() const;
    mr::Ref<SocialScore> MakeScore() const;
};
static_assert(sizeof(GcScoreData) == 48 && offsetof(GcScoreData, m_ValueHighWord) == 12 && offsetof(GcScoreData, m_DateSeconds) == 16 &&
                  offsetof(GcScoreData, m_FormattedText) == 24 && offsetof(GcScoreData, m_RankValue) == 40,
    "the engine's score record");
} // namespace OndrelEngine::SocialPlatforms::GameCenter
