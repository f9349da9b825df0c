// The local game-centre service's state: one JSON document holding the local player, other
// players with small PNG photos (base64), friends, achievement descriptions with images,
// achievements, leaderboards, scores, scripted errors and which kit generation it answers as.
// Reading never fails: what is missing or of the wrong kind takes its default and is listed as a
// problem. Writing gives the document with the current achievements and scores. Any thread.
//
// {
//   "localPlayer": {"playerID": "G:1", "alias": "Wren", "underage": false,
//                   "signIn": "silent" | "screen" | "refused", "photo": "<base64 PNG>"},
//   "players": [{"playerID": "G:2", "alias": "Ash", "photo": "<base64 PNG>"}],
//   "friends": ["G:2"],
//   "achievementDescriptions": [{"identifier": "a", "title": "…", "achievedDescription": "…",
//                   "unachievedDescription": "…", "hidden": false, "maximumPoints": 10, "image": "…"}],
//   "achievements": [{"identifier": "a", "percentComplete": 50, "hidden": false,
//                   "lastReportedDate": 1700000000}],
//   "leaderboards": [{"identifier": "harbour", "title": "Harbour"}],
//   "scores": [{"leaderboard": "harbour", "playerID": "G:2", "value": 12, "date": 1700000000,
//                   "formattedValue": "12 points"}],
//   "errors": {"<operation>": "<message>"},
//   "api": {"friendPlayers": true, "leaderboardIdentifier": true, "scorePlayer": true}
// }
// Operations that can be made to fail: "authenticate", "loadFriends", "loadPlayers",
// "loadAchievements", "reportAchievements", "resetAchievements", "loadAchievementDescriptions",
// "reportScores", "loadScores".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LocalGameKitPicture
{
    bool present = false;      // the record names one
    std::vector<uint8_t> bytes; // as stored (decoded from base64); may be no PNG at all
};

struct LocalGameKitPlayer
{
    std::string playerID;
    std::string alias;
    LocalGameKitPicture photo;
};

struct LocalGameKitDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int64_t maximumPoints = 0;
    LocalGameKitPicture image;
};

struct LocalGameKitAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    double lastReportedDate = 0.0;
};

struct LocalGameKitLeaderboard
{
    std::string identifier;
    std::string title;
};

struct LocalGameKitScore
{
    std::string leaderboard;
    std::string playerID;
    int64_t value = 0;
    double date = 0.0;
    std::string formattedValue; // empty: the value as decimal text
};

enum class LocalGameKitSignIn
{
    Silent,  // signed in without a screen
    Screen,  // a sign-in screen first, then signed in
    Refused, // never signed in
};

struct LocalGameKitState
{
    bool hasLocalPlayer = false;
    LocalGameKitPlayer localPlayer;
    bool underage = false;
    LocalGameKitSignIn signIn = LocalGameKitSignIn::Silent;
    std::vector<LocalGameKitPlayer> players;
    std::vector<std::string> friends;
    std::vector<LocalGameKitDescription> descriptions;
    std::vector<LocalGameKitAchievement> achievements;
    std::vector<LocalGameKitLeaderboard> leaderboards;
    std::vector<LocalGameKitScore> scores;
    std::map<std::string, std::string> errors;
    bool friendPlayersApi = true;
    bool leaderboardIdentifierApi = true;
    bool scorePlayerApi = true;

    /// The error message scripted for the operation, or null.
    const std::string* ErrorFor(const std::string& operation) const;
};

/// Texts and numbers beyond these are refused as problems (a stand-in's sanity bounds).
inline constexpr size_t kLocalGameKitMaxText = 4096;
inline constexpr size_t kLocalGameKitMaxPictureBytes = 4u << 20;
inline constexpr size_t kLocalGameKitMaxEntries = 10000;

/// Reads a document; `problems` gets one line for each value it could not take (the document as
/// a whole not being JSON among them) and `readable` whether the document parsed as an object.
LocalGameKitState ReadLocalGameKitState(const char* bytes, size_t size, std::vector<std::string>& problems, bool* readable = nullptr);
/// `original`: the document as read (its other members are kept), or empty; the achievements and
/// scores are those of `state`.
std::string WriteLocalGameKitState(const std::string& original, const LocalGameKitState& state);

/// RFC 4648 base64 with "=" padding; false for any other character or a bad length.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
std::string EncodeBase64(const uint8_t* bytes, size_t size);

/// The width and height a PNG's header gives, when the bytes start with the PNG signature and an
/// image header chunk; false otherwise.
bool ReadPngHeaderSize(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height);
