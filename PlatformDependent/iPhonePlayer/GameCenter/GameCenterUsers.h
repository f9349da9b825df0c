// Friends and players by identifier: each player goes to managed code as a user profile record
// (a clear call, then one set call per player in order), then each photo as a texture in the
// order the kit returns them, and a final queued callback once the last photo is in. Main
// thread (the kit's handlers hand their work there).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"

class GameCenterPlatform;

class PlayerWrapper
{
public:
    /// Runs once when a load is complete: queues the load's final callback.
    using UserCallback = std::function<void()>;
    using IsFriendCallback = std::function<bool(const GKPlayer& player)>;

    static void LoadFriends(GameCenterPlatform& platform, UserCallback userCallback);
    /// Absent or empty identifiers: the load is complete at once, with no clear or set call.
    static void LoadUserIds(GameCenterPlatform& platform, std::optional<std::vector<std::string>> identifiers, bool friends,
        UserCallback userCallback);
    static void ProcessUsers(GameCenterPlatform& platform, const GKPlayerList& players, bool friends, UserCallback userCallback,
        IsFriendCallback isFriend);
    /// Friends are told apart by membership of their identifiers in a set (`friends` null: none).
    static void ProcessNonFriendUsersUsingNewAPI(GameCenterPlatform& platform, const GKPlayerList& players, UserCallback userCallback,
        const GKPlayerList* friends);
};

/// Texts kept sorted by byte order without repeats, found by a lower-bound search.
class GameCenterFriendSet
{
public:
    void Insert(const std::string& text);
    bool Contains(const std::string& text) const;
    size_t Size() const { return m_Texts.size(); }

private:
    std::vector<std::string> m_Texts;
};
