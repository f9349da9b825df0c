/*
 * Loads Game Center players and hands them to managed code in stages. An entry point wraps the
 * managed callback in a UserCallback, and PlayerWrapper asks the kit for friends, players or
 * identifiers. Kit handlers copy what they were given and post the rest of the work through the
 * platform's link, so each stage continues from a posted lambda. Loads that yield a player list
 * end in ProcessUsers, which announces the count, sends one record per player and starts the photo
 * loads. Those photo loads share one counter, and the photo that fills it runs the UserCallback.
 */
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterUsers.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// Sends the clear calls, whose single argument is the number of players about to follow.
void DirectIntCall(const char* method, int32_t value)
{
    ScriptingArgumentList arguments;
    arguments.AddInt(value);
    InvokeGameCenterCallback(method, arguments);
}

// One player's photo: its texture goes to managed code at the player's index, and the photo that
// brings the count to the total completes the load.
void LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(GameCenterPlatform& platform, const NSRef<GKPlayer>& player, bool friends, int32_t index,
    int32_t total, PlayerWrapper::UserCallback userCallback, std::shared_ptr<std::atomic<int32_t>> delivered)
{
    player->LoadPhotoForSize(GKPhotoSizeSmall, [link = platform.Link(), friends, index, total, userCallback, delivered](UIImage* photo, NSError* error) {
        // The handler's raw pointers are wrapped in references here, because the posted lambda
        // runs after the handler has returned.
        NSRef<UIImage> picture(photo);
        NSRef<NSError> failure(error);
        link.Post("a player's photo", [picture, failure, friends, index, total, userCallback, delivered](GameCenterPlatform& p) {
            ScriptingArgumentList arguments;
            // A failed photo takes the same path: the error goes into the texture conversion, and
            // the call is still made and counted, so one failure cannot hold up the final
            // callback.
            arguments.AddObject(p.TextureFromPhotoResult(picture.Get(), failure.Get()));
            arguments.AddInt(index);
            InvokeGameCenterCallback(friends ? "SetFriendImage" : "SetUserImage", arguments);
            // fetch_add returns the old value: with a total of 3, the third photo to arrive sees 2
            // + 1 == 3. Arrival order decides, not the index, so photos may come back in any
            // order.
            if (delivered->fetch_add(1) + 1 == total)
                userCallback();
        });
    });
}
} // namespace

void GameCenterFriendSet::Insert(const std::string& text)
{
    // Inserting at the lower bound keeps the order that Contains searches by: "b" put into {"a",
    // "c"} lands between them, and a second "b" finds itself there and is dropped.
    const auto at = std::lower_bound(m_Texts.begin(), m_Texts.end(), text);
    if (at == m_Texts.end() || *at != text)
        m_Texts.insert(at, text);
}

bool GameCenterFriendSet::Contains(const std::string& text) const
{
    const auto at = std::lower_bound(m_Texts.begin(), m_Texts.end(), text);
    return at != m_Texts.end() && *at == text;
}

void PlayerWrapper::LoadFriends(GameCenterPlatform& platform, UserCallback userCallback)
{
    NSRef<GKLocalPlayer> player = platform.LocalPlayer();
    if (!player)
        return;
    // With this selector the kit returns player objects in one request. Without it only
    // identifiers come back, and LoadUserIds has to make a second request to turn them into
    // players.
    if (player->RespondsToSelector("loadFriendPlayersWithCompletionHandler:"))
    {
        player->LoadFriendPlayers([link = platform.Link(), userCallback](const GKPlayerList* friends, NSError*) {
            // A failed load gives no friends.
            GKPlayerList loaded = friends != nullptr ? *friends : GKPlayerList();
            link.Post("the friends", [loaded, userCallback](GameCenterPlatform& p) {
                ProcessUsers(p, loaded, true, userCallback, [](const GKPlayer&) { return true; });
            });
        });
        return;
    }
    player->LoadFriends([link = platform.Link(), userCallback](const std::vector<std::string>* identifiers, NSError*) {
        std::optional<std::vector<std::string>> loaded;
        if (identifiers != nullptr)
            loaded = *identifiers;
        link.Post("the friends' identifiers", [loaded, userCallback](GameCenterPlatform& p) { LoadUserIds(p, loaded, true, userCallback); });
    });
}

// Resolves identifiers to players, then picks how friends are recognised: for a friends load
// everyone is one; otherwise the local player's friend list is fetched and compared, or, where
// that request does not exist, each player is asked directly.
void PlayerWrapper::LoadUserIds(GameCenterPlatform& platform, std::optional<std::vector<std::string>> identifiers, bool friends,
    UserCallback userCallback)
{
    if (!identifiers || identifiers->empty())
    {
        userCallback();
        return;
    }
    const GKPlayerClass* playerClass = platform.PlayerClass();
    if (playerClass == nullptr)
        return;
    playerClass->loadPlayersForIdentifiers(*identifiers, [link = platform.Link(), friends, userCallback](const GKPlayerList* players, NSError* error) {
        // An error counts as failure even when some players came with it; the load then completes
        // without a clear or set call.
        const bool failed = players == nullptr || error != nullptr;
        GKPlayerList loaded = players != nullptr ? *players : GKPlayerList();
        link.Post("the players", [failed, loaded, friends, userCallback](GameCenterPlatform& p) {
            if (failed)
            {
                userCallback();
                return;
            }
            if (friends)
            {
                ProcessUsers(p, loaded, true, userCallback, [](const GKPlayer&) { return true; });
                return;
            }
            NSRef<GKLocalPlayer> local = p.LocalPlayer();
            if (local && local->RespondsToSelector("loadFriendPlayersWithCompletionHandler:"))
            {
                local->LoadFriendPlayers([link = p.Link(), loaded, userCallback](const GKPlayerList* friendList, NSError*) {
                    // Kept optional so that a failed friend request reaches the next step as null:
                    // the users are still delivered, with none marked as a friend.
                    std::optional<GKPlayerList> friendsLoaded;
                    if (friendList != nullptr)
                        friendsLoaded = *friendList;
                    link.Post("the friends", [loaded, userCallback, friendsLoaded](GameCenterPlatform& q) {
                        // The pointer refers to the lambda's own copy, which lives only for this
                        // call; the callee copies the identifiers out and does not keep it.
                        ProcessNonFriendUsersUsingNewAPI(q, loaded, userCallback, friendsLoaded ? &*friendsLoaded : nullptr);
                    });
                });
                return;
            }
            ProcessUsers(p, loaded, false, userCallback, [](const GKPlayer& player) { return player.IsFriend(); });
        });
    });
}

void PlayerWrapper::ProcessNonFriendUsersUsingNewAPI(GameCenterPlatform& platform, const GKPlayerList& players, UserCallback userCallback,
    const GKPlayerList* friends)
{
    // Shared, because the predicate is held in a std::function, whose copies copy the lambda; this
    // way they all refer to one set.
    auto friendSet = std::make_shared<GameCenterFriendSet>();
    if (friends != nullptr)
        for (const NSRef<GKPlayer>& player : *friends)
            if (player && player->PlayerID())
                friendSet->Insert(*player->PlayerID());
    ProcessUsers(platform, players, false, std::move(userCallback),
        [friendSet](const GKPlayer& player) { return player.PlayerID() && friendSet->Contains(*player.PlayerID()); });
}

// For each player the record is sent before the photo is requested, so managed code has an entry
// at that index by the time the image call names it.
void PlayerWrapper::ProcessUsers(GameCenterPlatform& platform, const GKPlayerList& players, bool friends, UserCallback userCallback,
    IsFriendCallback isFriend)
{
    const int32_t count = static_cast<int32_t>(players.size());
    DirectIntCall(friends ? "ClearFriends" : "ClearUsers", count);
    // Created anew for each load, so the photos of two overlapping loads are counted separately.
    auto delivered = std::make_shared<std::atomic<int32_t>>(0);
    for (int32_t i = 0; i < count; ++i)
    {
        const NSRef<GKPlayer>& player = players[static_cast<size_t>(i)];
        GameCenterUserProfileRecord record = {};
        record.userName = GameCenter::NewStringOrNull(player->Alias());
        record.userID = GameCenter::NewStringOrNull(player->PlayerID());
        record.isFriend = isFriend(*player) ? 1 : 0;
        record.image = platform.CreatePlaceholderUserImage();
        ScriptingArgumentList arguments;
        arguments.AddStructPointer(&record);
        arguments.AddInt(i);
        InvokeGameCenterCallback(friends ? "SetFriends" : "SetUser", arguments);
        LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(platform, player, friends, i, count, userCallback, delivered);
    }
    // With no players there is no photo to complete the count, so the load is completed here,
    // after the clear call with 0.
    if (count == 0)
        userCallback();
}

// ---- entry points ----

void GameCenterPlatform::LoadFriends(ScriptingObjectPtr callback)
{
    GetPlatformState();
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    // The lambda holds the handle by value, which keeps it with the load through every stage. The
    // queued 1 is the same for a failed friend request, which arrives here as an empty list.
    PlayerWrapper::LoadFriends(*this, [handle] { GetGameCenterCallbackQueue().Queue("TriggerFriendsCallbackWrapper", handle, 1); });
}

void GameCenterPlatform::LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    GetPlatformState();
    // The identifiers are copied into native strings before the asynchronous part begins, so
    // nothing later reads the managed array.
    std::vector<std::string> texts = GameCenterStringArray(identifiers);
    GameCenterCallbackHandlePtr handle = GameCenterCallbackHandle::Acquire(callback);
    PlayerWrapper::LoadUserIds(*this, std::move(texts), false, [handle] { GetGameCenterCallbackQueue().Queue("TriggerUsersCallbackWrapper", handle); });
}
