// Score reports, the top score of a leaderboard for the platform class, and the native side of
// the managed leaderboard object (GcLeaderboard): a holder in the object's first field that owns
// the kit's leaderboard, loads a range of its scores with a player and time scope and hands the
// object its scores, local score, entry count and title. Main thread (the kit's handlers hand
// their work there).
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "Platform/Foundation/NSLog.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The native side of one managed leaderboard: the kit's leaderboard once made. Shared by the
// object's field and the loads in flight, so a dispose during a load leaves the load something
// to finish on; the way back to the managed object is the load's own strong handle on it.
struct LeaderboardHolder
{
    NSRef<GKLeaderboard> leaderboard;
    std::atomic<int32_t> references{1};

    void Retain() { references.fetch_add(1); }
    void Release()
    {
        if (references.fetch_sub(1) == 1)
            delete this;
    }
};
using HolderReference = std::shared_ptr<LeaderboardHolder>;
// Takes over one reference of the holder: dropping the last copy releases it (on any thread).
HolderReference AdoptHolderReference(LeaderboardHolder* holder)
{
    return HolderReference(holder, [](LeaderboardHolder* h) { h->Release(); });
}

// The managed object's first instance field, which holds the holder's address.
LeaderboardHolder** HolderField(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    std::vector<ScriptingFieldPtr> fields;
    Scripting::CollectFields(Scripting::GetObjectClass(self), fields);
    for (ScriptingFieldPtr field : fields)
        if ((Scripting::GetFieldFlags(field) & 0x10) == 0)
            return reinterpret_cast<LeaderboardHolder**>(static_cast<uint8_t*>(self) + Scripting::GetFieldOffset(field));
    ErrorString("Game Center: the managed leaderboard has no field for its native side.");
    return nullptr;
}

ScriptingClassPtr ScoreDataClass()
{
    const GameCenterScriptingClasses* classes = GameCenterScriptingClasses::Get();
    return classes != nullptr ? classes->gcScoreData : nullptr;
}

// One score as the record carries it; texts the kit leaves absent keep what the record held.
void FillScoreRecord(const GKScore& score, GameCenterScoreRecord& record)
{
    if (score.LeaderboardIdentifier())
        record.leaderboardIdentifier = Scripting::NewString(score.LeaderboardIdentifier()->c_str());
    const uint64_t value = static_cast<uint64_t>(score.Value());
    record.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value));
    record.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.date = GameCenter::DateToRecordSeconds(score.Date());
    if (score.FormattedValue())
        record.formattedValue = Scripting::NewString(score.FormattedValue()->c_str());
    const GKText* playerID = &score.PlayerID();
    GKText fromPlayer;
    if (score.RespondsToSelector("player"))
    {
        if (score.Player() != nullptr)
            fromPlayer = score.Player()->PlayerID();
        playerID = &fromPlayer;
    }
    if (*playerID)
        record.playerID = Scripting::NewString((*playerID)->c_str());
    record.rank = static_cast<int32_t>(score.Rank());
}

// The leaderboard's local score, entry count and title, each a direct call on the managed object.
void SendLeaderboardDetails(const GKLeaderboard& leaderboard, ScriptingObjectPtr target)
{
    if (GKScore* local = leaderboard.LocalPlayerScore())
    {
        GameCenterScoreRecord record = {};
        FillScoreRecord(*local, record);
        ScriptingArgumentList arguments;
        arguments.AddStructPointer(&record);
        InvokeGameCenterObjectCallback(target, "SetLocalScore", arguments);
    }
    const uint64_t maxRange = leaderboard.MaxRange();
    const uint32_t entries = maxRange > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(maxRange);
    if (ScriptingClassPtr uint32Class = GetCommonScriptingClasses().uInt32 != nullptr ? GetCommonScriptingClasses().uInt32
                                                                                     : Scripting::GetCorlibClassOrLogError("System", "UInt32"))
    {
        // The boxed count; the method takes it by value, so the call points at the box's value.
        mr::Object* boxed = mr::BoxValue(uint32Class, &entries);
        ScriptingArgumentList arguments;
        arguments.AddStructPointer(Scripting::UnboxValue(boxed));
        InvokeGameCenterObjectCallback(target, "SetMaxRange", arguments);
    }
    const GKText title = leaderboard.Title();
    ScriptingArgumentList arguments;
    arguments.AddString(title ? title->c_str() : "");
    InvokeGameCenterObjectCallback(target, "SetTitle", arguments);
}

std::string ScoreDateDescription(double seconds)
{
    return std::to_string(GameCenter::DateToRecordSeconds(seconds));
}
} // namespace

// ---- reports and the top score ----

void GameCenterPlatform::ReportScore(int64_t value, const std::string& leaderboard, ScriptingObjectPtr callback)
{
    GetPlatformState();
    const GKScoreClass* scoreClass = ScoreClass();
    if (scoreClass == nullptr)
        return;
    NSRef<GKScore> score = scoreClass->initWithLeaderboardIdentifier(leaderboard);
    if (!score)
        return;
    score->SetValue(value);
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    scoreClass->reportScores({score}, [link = Link(), handle](NSError* error) {
        const bool success = error == nullptr;
        link.Post("a score report", [success, handle](GameCenterPlatform&) {
            GetGameCenterCallbackQueue().Queue("ScoreCallbackWrapper", handle, success ? 1 : 0);
        });
    });
}

void GameCenterPlatform::LoadScores(const std::string& leaderboardIdentifier, ScriptingObjectPtr callback)
{
    GetPlatformState();
    const GKLeaderboardClass* leaderboardClass = LeaderboardClass();
    NSRef<GKLeaderboard> leaderboard = leaderboardClass != nullptr ? leaderboardClass->init() : nullptr;
    if (!leaderboard)
        return;
    leaderboard->SetIdentifier(leaderboardIdentifier);
    leaderboard->SetTimeScope(2);
    leaderboard->SetRange(GKRange{1, 1});
    LoadScoresCommon(leaderboard, nullptr, false, GameCenterCallbackHandle::Acquire(callback));
}

void GameCenterPlatform::LoadScoresCommon(const NSRef<GKLeaderboard>& leaderboard, GameCenterCallbackHandlePtr leaderboardObject, bool isLeaderboard,
    GameCenterCallbackHandlePtr callback)
{
    leaderboard->LoadScores([link = Link(), leaderboard, leaderboardObject, isLeaderboard, callback](const GKScoreList* scores, NSError* error) {
        GKScoreList loaded = scores != nullptr ? *scores : GKScoreList();
        NSRef<NSError> failure(error);
        link.Post("the scores", [leaderboard, leaderboardObject, isLeaderboard, callback, loaded, failure](GameCenterPlatform&) {
            ScriptingArrayPtr array = GameCenter::NewRecordArray(ScoreDataClass(), sizeof(GameCenterScoreRecord), failure ? 0 : loaded.size());
            ScriptingObjectPtr target = leaderboardObject ? leaderboardObject->Object() : nullptr;
            if (failure)
            {
                NSLog("Failed to load scores %s\n", failure->LocalizedDescription().c_str());
                if (isLeaderboard)
                    GetGameCenterCallbackQueue().Queue("LeaderboardCallbackWrapper", callback, 0);
            }
            else
            {
                for (size_t i = 0; i < loaded.size(); ++i)
                {
                    const GKScore& score = *loaded[i];
                    NSLog("Nr %d: %s - %s - %s\n", static_cast<int>(i), GameCenter::TextOrNull(score.PlayerID()), GameCenter::TextOrNull(score.FormattedValue()),
                        ScoreDateDescription(score.Date()).c_str());
                    if (array != nullptr)
                        FillScoreRecord(score, *static_cast<GameCenterScoreRecord*>(Scripting::GetArrayElementAddress(array, i, sizeof(GameCenterScoreRecord))));
                }
                if (isLeaderboard)
                {
                    ScriptingArgumentList arguments;
                    arguments.AddArray(array);
                    InvokeGameCenterObjectCallback(target, "SetScores", arguments, true);
                    SendLeaderboardDetails(*leaderboard, target);
                    GetGameCenterCallbackQueue().Queue("LeaderboardCallbackWrapper", callback, 1);
                }
            }
            if (!isLeaderboard)
            {
                ScriptingArgumentList arguments;
                arguments.AddObject(callback->Object());
                arguments.AddArray(array);
                InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", arguments);
                callback->Release();
            }
            if (leaderboardObject)
                leaderboardObject->Release();
        });
    });
}

// ---- the managed leaderboard ----

void LeaderboardWrapper::PerformCreateLeaderboard(GameCenterPlatform& platform, std::optional<std::vector<std::string>> playerIdentifiers,
    LeaderboardCompletion completion)
{
    const GKPlayerClass* playerClass = platform.PlayerClass();
    if (!playerIdentifiers || playerClass == nullptr)
    {
        const GKLeaderboardClass* leaderboardClass = platform.LeaderboardClass();
        // Without the kit's classes nothing is made (and nothing loads).
        completion(platform, leaderboardClass != nullptr && playerIdentifiers == std::nullopt ? leaderboardClass->init() : nullptr);
        return;
    }
    playerClass->loadPlayersForIdentifiers(*playerIdentifiers, [link = platform.Link(), completion](const GKPlayerList* players, NSError* error) {
        GKPlayerList loaded = players != nullptr ? *players : GKPlayerList();
        NSRef<NSError> failure(error);
        link.Post("the leaderboard's players", [loaded, failure, completion](GameCenterPlatform& p) {
            const GKLeaderboardClass* leaderboardClass = p.LeaderboardClass();
            if (leaderboardClass == nullptr)
            {
                completion(p, nullptr);
                return;
            }
            if (failure)
            {
                NSLog("Failed to init leaderboard with player ids %s\n", failure->LocalizedDescription().c_str());
                completion(p, leaderboardClass->init());
                return;
            }
            completion(p, leaderboardClass->initWithPlayers(loaded));
        });
    });
}

void GameCenterPlatform::LeaderboardLoadScores(ScriptingObjectPtr self, const std::string& identifier, int32_t rangeStart, int32_t rangeLength,
    ScriptingArrayPtr playerIdentifiers, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GetPlatformState();
    LeaderboardHolder** field = HolderField(self);
    if (field == nullptr)
        return;
    LeaderboardHolder* holder = new LeaderboardHolder();
    // A holder this one replaces lives on for the loads that still use it.
    if (*field != nullptr)
        (*field)->Release();
    *field = holder;
    holder->Retain();
    HolderReference load = AdoptHolderReference(holder); // the load's own reference
    std::optional<std::vector<std::string>> players;
    if (playerIdentifiers != nullptr)
        players = GameCenterStringArray(playerIdentifiers);
    GameCenterCallbackHandlePtr object = GameCenterCallbackHandle::Acquire(self);
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    // Negative managed values have no meaning for the kit's unsigned range: they become 0,
    // which the kit refuses as a range.
    const GKRange range{static_cast<uint64_t>(std::max(rangeStart, 0)), static_cast<uint64_t>(std::max(rangeLength, 0))};
    LeaderboardWrapper::PerformCreateLeaderboard(*this, std::move(players),
        [load, identifier, range, playerScope, timeScope, object, handle](GameCenterPlatform& platform, NSRef<GKLeaderboard> leaderboard) {
            if (leaderboard)
            {
                load->leaderboard = leaderboard;
                leaderboard->SetIdentifier(identifier);
                leaderboard->SetTimeScope(timeScope);
                leaderboard->SetPlayerScope(playerScope);
                leaderboard->SetRange(range);
                platform.LoadScoresCommon(leaderboard, object, true, handle);
            }
        });
}

bool GameCenterPlatform::LeaderboardLoading(ScriptingObjectPtr self)
{
    LeaderboardHolder** field = HolderField(self);
    if (field == nullptr || *field == nullptr || !(*field)->leaderboard)
        return false;
    return (*field)->leaderboard->IsLoading();
}

void GameCenterPlatform::LeaderboardDispose(ScriptingObjectPtr self)
{
    LeaderboardHolder** field = HolderField(self);
    if (field == nullptr || *field == nullptr)
        return;
    LeaderboardHolder* holder = *field;
    *field = nullptr;
    holder->leaderboard.Reset();
    holder->Release();
}
