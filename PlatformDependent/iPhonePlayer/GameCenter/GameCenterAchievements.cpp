// Achievement descriptions with their images, the player's achievements, progress reports
// through the progress cache (a report that would not raise the progress is answered 0 without
// reaching the kit) and the reset of all achievements. Main thread: the kit's handlers hand
// their work there, so the cache needs no lock.
#include <atomic>
#include <cmath>
#include <memory>

#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The text for the log line in LoadAchievements: whole seconds within the 32-bit range, so
// 1700000000.75 gives "1700000000" and a NaN gives "0".
std::string DateDescription(double seconds)
{
    return std::to_string(GameCenter::DateToRecordSeconds(seconds));
}

ScriptingClassPtr AchievementDataClass()
{
    const GameCenterScriptingClasses* classes = GameCenterScriptingClasses::Get();
    return classes != nullptr ? classes->gcAchievementData : nullptr;
}
} // namespace

// Works in two rounds: each description is sent to the scripts without its image, then the images
// follow one by one. The callback is triggered once, when every image has been answered, or right
// after the clear when the load failed or the list is empty.
void GameCenterPlatform::LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GetPlatformState();
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    const GKAchievementDescriptionClass* descriptionClass = AchievementDescriptionClass();
    if (descriptionClass == nullptr)
        return;
    descriptionClass->loadAchievementDescriptions([link = Link(), handle](const GKDescriptionList* descriptions, NSError* error) {
        // The list is copied and the error held because the posted work may run after this handler
        // has returned, when the kit's pointers need no longer be valid. A null list becomes an
        // empty one.
        GKDescriptionList loaded = descriptions != nullptr ? *descriptions : GKDescriptionList();
        NSRef<NSError> failure(error);
        link.Post("the achievement descriptions", [loaded, failure, handle](GameCenterPlatform& platform) {
            GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
            if (failure)
            {
                NSLog("Failed to load achievement descriptions %s\n", failure->LocalizedDescription().c_str());
                // Both go through the queue, which keeps their order: the clear is delivered
                // first, the trigger by a later pump. The literal 0 selects the integer overload,
                // not the one taking a handle.
                queue.Queue("ClearAchievementDescriptions", 0);
                queue.Queue("TriggerAchievementDescriptionCallback", handle);
                return;
            }
            const int32_t count = static_cast<int32_t>(loaded.size());
            ScriptingArgumentList clear;
            clear.AddInt(count);
            // Called directly, as the SetAchievementDescription calls below are; a queued clear
            // would reach the scripts only after them.
            InvokeGameCenterCallback("ClearAchievementDescriptions", clear);
            if (count == 0)
            {
                // With no images to load, no handler would ever reach the final count, so the
                // callback has to be triggered here.
                queue.Queue("TriggerAchievementDescriptionCallback", handle);
                return;
            }
            auto images = std::make_shared<std::atomic<int32_t>>(0);
            for (int32_t i = 0; i < count; ++i)
            {
                const NSRef<GKAchievementDescription>& description = loaded[static_cast<size_t>(i)];
                // Lives on the stack and is passed by address, so it is valid only during the
                // direct call below and could not be queued.
                GameCenterAchievementDescriptionRecord record = {};
                record.identifier = GameCenter::NewStringOrNull(description->Identifier());
                record.title = GameCenter::NewStringOrNull(description->Title());
                record.image = nullptr;
                record.achievedDescription = GameCenter::NewStringOrNull(description->AchievedDescription());
                record.unachievedDescription = GameCenter::NewStringOrNull(description->UnachievedDescription());
                record.hidden = description->IsHidden() ? 1 : 0;
                record.points = static_cast<int32_t>(description->MaximumPoints());
                ScriptingArgumentList arguments;
                arguments.AddStructPointer(&record);
                arguments.AddInt(i);
                InvokeGameCenterCallback("SetAchievementDescription", arguments);
                // The index travels with the request because images may come back in any order.
                // The captured handle keeps the script's callback object reachable until the last
                // answer.
                description->LoadImage([link = platform.Link(), handle, images, i, count](UIImage* image, NSError* imageError) {
                    NSRef<UIImage> picture(image);
                    const bool failed = imageError != nullptr;
                    link.Post("an achievement image", [picture, failed, handle, images, i, count](GameCenterPlatform& p) {
                        // Failed images are counted too, or the total would never be reached. With
                        // count 3 the old values 0, 1 and 2 give 1, 2 and 3; the third answer
                        // triggers the callback, queued after its own image was set directly.
                        const int32_t loadedImages = images->fetch_add(1) + 1;
                        if (!failed)
                        {
                            ScriptingArgumentList imageArguments;
                            imageArguments.AddObject(p.TextureFromUIImage(picture.Get()));
                            imageArguments.AddInt(i);
                            InvokeGameCenterCallback("SetAchievementDescriptionImage", imageArguments);
                        }
                        if (loadedImages == count)
                            GetGameCenterCallbackQueue().Queue("TriggerAchievementDescriptionCallback", handle);
                    });
                });
            }
        });
    });
}

// Hands the scripts the player's achievements as an array of records and rebuilds the progress
// cache from the same list. On failure the scripts get an empty array and the cache keeps what it
// held.
void GameCenterPlatform::LoadAchievements(ScriptingObjectPtr callback)
{
    GetPlatformState();
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    const GKAchievementClass* achievementClass = AchievementClass();
    if (achievementClass == nullptr)
        return;
    achievementClass->loadAchievements([link = Link(), handle](const GKAchievementList* achievements, NSError* error) {
        GKAchievementList loaded = achievements != nullptr ? *achievements : GKAchievementList();
        NSRef<NSError> failure(error);
        link.Post("the achievements", [loaded, failure, handle](GameCenterPlatform& platform) {
            ScriptingArrayPtr array = nullptr;
            if (failure)
            {
                NSLog("Failed to load achievements %s\n", failure->LocalizedDescription().c_str());
                array = GameCenter::NewRecordArray(AchievementDataClass(), sizeof(GameCenterAchievementRecord), 0);
            }
            else
            {
                array = GameCenter::NewRecordArray(AchievementDataClass(), sizeof(GameCenterAchievementRecord), loaded.size());
                // Creates the cache, or empties it, before the fill, so entries the kit no longer
                // lists do not go on suppressing reports.
                platform.m_ProgressCache.emplace();
                for (size_t i = 0; i < loaded.size(); ++i)
                {
                    const GKAchievement& achievement = *loaded[i];
                    NSLog("Nr %d: %s - %d - %s\n", static_cast<int>(i), GameCenter::TextOrNull(achievement.Identifier()), achievement.IsCompleted() ? 1 : 0,
                        DateDescription(achievement.LastReportedDate()).c_str());
                    if (achievement.Identifier())
                        (*platform.m_ProgressCache)[*achievement.Identifier()] = loaded[i];
                    // Without an array (class missing or record size different) just the record is
                    // skipped; the loop goes on filling the cache.
                    if (array == nullptr)
                        continue;
                    // Refers into the managed array, so the fields are written in place.
                    // NewRecordArray has checked that a managed element has this struct's size.
                    GameCenterAchievementRecord& record =
                        *static_cast<GameCenterAchievementRecord*>(Scripting::GetArrayElementAddress(array, i, sizeof(GameCenterAchievementRecord)));
                    record.identifier = GameCenter::NewStringOrNull(achievement.Identifier());
                    record.percentCompleted = achievement.PercentComplete();
                    record.completed = achievement.IsCompleted() ? 1 : 0;
                    record.hidden = achievement.IsHidden() ? 1 : 0;
                    record.lastReportedDate = GameCenter::DateToRecordSeconds(achievement.LastReportedDate());
                }
            }
            ScriptingArgumentList arguments;
            arguments.AddObject(handle->Object());
            arguments.AddArray(array);
            InvokeGameCenterCallback("AchievementCallbackWrapper", arguments);
            // Pump releases the handles of queued entries; this direct call has to do it itself,
            // and only now, because Object() gives null once the handle is released.
            handle->Release();
        });
    });
}

// Checks the value, then compares it with the cache. Without a cache it first loads the
// achievements and finishes the report in the posted work, so the answer can come well after this
// returns.
void GameCenterPlatform::ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback)
{
    GetPlatformState();
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    // Queued rather than called, so even a refusal decided within this call reaches the script
    // from a later pump. The captured handle keeps the callback object alive until then.
    const std::function<void(bool)> completion = [handle](bool success) {
        GetGameCenterCallbackQueue().Queue("ProgressCallbackWrapper", handle, success ? 1 : 0);
    };
    // A progress that is no number never reaches the cache or the kit; one outside 0 to 100 is
    // brought inside.
    if (std::isnan(progress))
    {
        WarningString(Format("Game Center: the progress reported for the achievement %.256s is not a number; nothing is reported.", identifier.c_str()));
        completion(false);
        return;
    }
    // A NaN makes both comparisons false and would pass here, hence the earlier test. -5 becomes 0
    // and 130 becomes 100, while 0 and 100 themselves go through unchanged.
    if (progress < 0.0 || progress > 100.0)
    {
        const double clamped = progress < 0.0 ? 0.0 : 100.0;
        WarningString(Format("Game Center: the progress %g reported for the achievement %.256s is outside 0 to 100; %g is reported.", progress,
            identifier.c_str(), clamped));
        progress = clamped;
    }
    if (m_ProgressCache)
    {
        ReportProgressWithCache(progress, identifier, completion);
        return;
    }
    const GKAchievementClass* achievementClass = AchievementClass();
    if (achievementClass == nullptr)
        return;
    // The first report of the process fills the cache from the kit first.
    achievementClass->loadAchievements([link = Link(), progress, identifier, completion](const GKAchievementList* achievements, NSError* error) {
        GKAchievementList loaded = achievements != nullptr ? *achievements : GKAchievementList();
        const bool failed = error != nullptr;
        link.Post("the achievements before a report", [loaded, failed, progress, identifier, completion](GameCenterPlatform& platform) {
            if (failed)
            {
                // The cache stays unset, so the next report asks the kit again.
                completion(false);
                return;
            }
            // Another load or report may have filled the cache since this request was made;
            // refilling it from this list would drop the progress recorded in between.
            if (!platform.m_ProgressCache)
            {
                platform.m_ProgressCache.emplace();
                for (const NSRef<GKAchievement>& achievement : loaded)
                    if (achievement && achievement->Identifier())
                        (*platform.m_ProgressCache)[*achievement->Identifier()] = achievement;
            }
            platform.ReportProgressWithCache(progress, identifier, completion);
        });
    });
}

// Needs m_ProgressCache to exist, though it may hold no entries; both callers see to that before
// they call.
void GameCenterPlatform::ReportProgressWithCache(double progress, const std::string& identifier, const std::function<void(bool)>& completion)
{
    auto found = m_ProgressCache->find(identifier);
    if (found != m_ProgressCache->end())
    {
        NSRef<GKAchievement> achievement = found->second;
        // With 40 in the cache, reports of 30 and 40 are answered false and 55 goes on to the kit;
        // once 100 is reached nothing more is sent.
        if (achievement->PercentComplete() >= 100.0 || achievement->PercentComplete() >= progress)
        {
            completion(false);
            return;
        }
        achievement->SetShowsCompletionBanner(ShowsCompletionBanner());
        // Changes the object the cache holds, so the next comparison already uses the new figure.
        achievement->SetPercentComplete(progress);
        ReportSingleAchievement(achievement, completion);
        return;
    }
    const GKAchievementClass* achievementClass = AchievementClass();
    if (achievementClass == nullptr)
        return;
    NSRef<GKAchievement> achievement = achievementClass->initWithIdentifier(identifier);
    if (!achievement)
        return;
    // A first report is sent whatever its value, 0 included, as there is nothing to compare it
    // with.
    achievement->SetPercentComplete(progress);
    achievement->SetShowsCompletionBanner(ShowsCompletionBanner());
    (*m_ProgressCache)[achievement->Identifier() ? *achievement->Identifier() : identifier] = achievement;
    ReportSingleAchievement(achievement, completion);
}

void GameCenterPlatform::ReportSingleAchievement(const NSRef<GKAchievement>& achievement, const std::function<void(bool)>& completion)
{
    const GKAchievementClass* achievementClass = AchievementClass();
    if (achievementClass == nullptr)
        return;
    // The kit takes a list, here of one. Only the success flag is carried into the posted work, so
    // the error need not outlive the handler.
    achievementClass->reportAchievements({achievement}, [link = Link(), completion](NSError* error) {
        const bool success = error == nullptr;
        link.Post("an achievement report", [success, completion](GameCenterPlatform&) { completion(success); });
    });
}

void GameCenterPlatform::ResetAllAchievements()
{
    GetPlatformState();
    const GKAchievementClass* achievementClass = AchievementClass();
    if (achievementClass == nullptr)
        return;
    // The cache is left as it is: reports at or below the old progress stay suppressed until
    // the next load.
    achievementClass->resetAchievements([link = Link()](NSError* error) {
        const bool success = error == nullptr;
        link.Post("the achievement reset", [success](GameCenterPlatform&) {
            GetGameCenterCallbackQueue().Queue("TriggerResetAchievementCallback", success ? 1 : 0);
        });
    });
}

// Empty both before the cache exists and for an identifier it does not hold, while a cached 0 is
// returned as 0. It never asks the kit.
std::optional<double> GameCenterPlatform::CachedProgress(const std::string& identifier) const
{
    if (!m_ProgressCache)
        return std::nullopt;
    auto found = m_ProgressCache->find(identifier);
    if (found == m_ProgressCache->end())
        return std::nullopt;
    return found->second->PercentComplete();
}
