/*
 * Turns the JSON text of a state file into a LocalGameKitState and back, and holds the base64 and
 * PNG header helpers for pictures. Reading is tolerant: one parsed document is walked section by
 * section, a bad entry or field adds a line to the caller's problem list, and the rest is still
 * read. Writing parses the earlier text again and replaces the achievement and score lists in it,
 * so the other sections come from that text and not from the state. Both directions must agree on
 * member names, and the base64 encoder and decoder on the digit order.
 */
#include "Platform/GameKit/LocalGameKitState.h"

#include <cmath>
#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace
{
using Value = rapidjson::Value;

// Typed access to members of a JSON object, with one rule throughout: an absent member is silent,
// a member of the wrong kind adds a problem, and in both cases the caller's default stays. It
// keeps a reference to the problem list, so the list must outlive it.
class Reader
{
public:
    explicit Reader(std::vector<std::string>& problems) : m_Problems(problems) {}

    void Problem(const std::string& where, const std::string& what) { m_Problems.push_back(where + ": " + what); }

    // A member that must be a text; absent: false without a problem.
    bool Text(const Value& object, const char* name, const std::string& where, std::string& out)
    {
        const Value* value = Member(object, name);
        if (value == nullptr)
            return false;
        if (!value->IsString())
        {
            Problem(where + "." + name, "not a text");
            return false;
        }
        // The limit counts bytes, not characters. A text over it is refused whole, not cut, so a
        // required identifier that is too long makes the caller drop the entry.
        if (value->GetStringLength() > kLocalGameKitMaxText)
        {
            Problem(where + "." + name, "longer than " + std::to_string(kLocalGameKitMaxText) + " bytes");
            return false;
        }
        // The explicit length keeps a text with an embedded zero character whole.
        out.assign(value->GetString(), value->GetStringLength());
        return true;
    }

    // Answers nothing, because a flag is optional everywhere: whatever `out` held before the call
    // is its default.
    void Bool(const Value& object, const char* name, const std::string& where, bool& out)
    {
        if (const Value* value = Member(object, name))
        {
            if (value->IsBool())
                out = value->GetBool();
            else
                Problem(where + "." + name, "not true or false");
        }
    }

    // A finite number; `integral` also asks for a whole number within 64 bits.
    bool Number(const Value& object, const char* name, const std::string& where, double& out)
    {
        const Value* value = Member(object, name);
        if (value == nullptr)
            return false;
        // IsNumber also accepts whole numbers, so 50 in the file is read as 50.0.
        if (!value->IsNumber() || !std::isfinite(value->GetDouble()))
        {
            Problem(where + "." + name, "not a number");
            return false;
        }
        out = value->GetDouble();
        return true;
    }

    bool Integer(const Value& object, const char* name, const std::string& where, int64_t& out)
    {
        const Value* value = Member(object, name);
        if (value == nullptr)
            return false;
        // The test is on how the number is written: 10 passes, while 10.5 and anything above the
        // signed 64-bit range are refused rather than rounded.
        if (!value->IsInt64())
        {
            Problem(where + "." + name, "not a whole number within 64 bits");
            return false;
        }
        out = value->GetInt64();
        return true;
    }

    // Fills `out.bytes` and sets `out.present` last, so a picture that failed to decode is never
    // marked present.
    void Picture(const Value& object, const char* name, const std::string& where, LocalGameKitPicture& out)
    {
        const Value* value = Member(object, name);
        if (value == nullptr)
            return;
        // Bounds the text before any decoding work. Base64 takes 4 characters for 3 bytes, and the
        // extra 4 leaves room for the padded last group: a limit of 10 bytes would allow 10 * 4 /
        // 3 + 4 = 17 characters, where 10 bytes need 16.
        if (!value->IsString() || value->GetStringLength() > kLocalGameKitMaxPictureBytes * 4 / 3 + 4)
        {
            Problem(where + "." + name, "not a base64 text of at most " + std::to_string(kLocalGameKitMaxPictureBytes) + " bytes");
            return;
        }
        if (!DecodeBase64(std::string(value->GetString(), value->GetStringLength()), out.bytes))
        {
            Problem(where + "." + name, "not base64");
            // The decoder may have stored whole groups before it met the bad one; they are dropped
            // here.
            out.bytes.clear();
            return;
        }
        out.present = true;
    }

    // The array member, or null (with a problem when it is something else).
    const Value* Array(const Value& object, const char* name)
    {
        const Value* value = Member(object, name);
        if (value == nullptr)
            return nullptr;
        if (!value->IsArray())
        {
            Problem(name, "not a list");
            return nullptr;
        }
        // A list over the limit is refused as a whole, so the section reads as if it were absent,
        // apart from the problem.
        if (value->Size() > kLocalGameKitMaxEntries)
        {
            Problem(name, "more than " + std::to_string(kLocalGameKitMaxEntries) + " entries");
            return nullptr;
        }
        return value;
    }

    // Answers the same value once it is known to be an object, else null. The member lookups need
    // this check first, since RapidJSON's FindMember may only be called on an object.
    const Value* Object(const Value& value, const std::string& where)
    {
        if (!value.IsObject())
        {
            Problem(where, "not an object");
            return nullptr;
        }
        return &value;
    }

private:
    static const Value* Member(const Value& object, const char* name)
    {
        const Value::ConstMemberIterator it = object.FindMember(name);
        return it != object.MemberEnd() ? &it->value : nullptr;
    }

    std::vector<std::string>& m_Problems;
};

// The identifier is required and must not be empty; a bad alias or photo is reported but the
// player is still kept. A playerID of 5 in the first player gives two problems:
// "players[0].playerID: not a text", then "players[0]: no player identifier; left out".
bool ReadPlayer(Reader& reader, const Value& value, const std::string& where, LocalGameKitPlayer& player)
{
    const Value* object = reader.Object(value, where);
    if (object == nullptr)
        return false;
    if (!reader.Text(*object, "playerID", where, player.playerID) || player.playerID.empty())
    {
        reader.Problem(where, "no player identifier; left out");
        return false;
    }
    reader.Text(*object, "alias", where, player.alias);
    reader.Picture(*object, "photo", where, player.photo);
    return true;
}

// Names an entry by its zero-based place in the file, such as "players[2]". Left-out entries make
// the place in the state's own list differ, so problems use the file's.
std::string Where(const char* list, size_t index)
{
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// Rebuilds the whole list from the state. Extra members that the file had inside an achievement
// entry, and entries left out when reading, are therefore gone after a write.
void WriteAchievements(rapidjson::Document& document, const LocalGameKitState& state)
{
    auto& allocator = document.GetAllocator();
    Value list(rapidjson::kArrayType);
    for (const LocalGameKitAchievement& achievement : state.achievements)
    {
        Value entry(rapidjson::kObjectType);
        // The constructor with an allocator copies the characters into the document. The member
        // names are literals, which RapidJSON may refer to without copying.
        entry.AddMember("identifier", Value(achievement.identifier.c_str(), static_cast<rapidjson::SizeType>(achievement.identifier.size()), allocator),
            allocator);
        entry.AddMember("percentComplete", achievement.percentComplete, allocator);
        entry.AddMember("hidden", achievement.hidden, allocator);
        entry.AddMember("lastReportedDate", achievement.lastReportedDate, allocator);
        list.PushBack(entry, allocator);
    }
    // AddMember does not look for an existing name, so without the removal the old list would stay
    // beside the new one. Removing an absent member does nothing; removing a present one may
    // change the order of the others.
    document.RemoveMember("achievements");
    document.AddMember("achievements", list, allocator);
}

// Replaces the score list in the same way as WriteAchievements, with all strings copied into the
// document's allocator.
void WriteScores(rapidjson::Document& document, const LocalGameKitState& state)
{
    auto& allocator = document.GetAllocator();
    Value list(rapidjson::kArrayType);
    auto text = [&](const std::string& s) { return Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator); };
    for (const LocalGameKitScore& score : state.scores)
    {
        Value entry(rapidjson::kObjectType);
        entry.AddMember("leaderboard", text(score.leaderboard), allocator);
        entry.AddMember("playerID", text(score.playerID), allocator);
        entry.AddMember("value", score.value, allocator);
        entry.AddMember("date", score.date, allocator);
        // An empty text is left out of the file; its absence raises no problem on the next read.
        if (!score.formattedValue.empty())
            entry.AddMember("formattedValue", text(score.formattedValue), allocator);
        list.PushBack(entry, allocator);
    }
    document.RemoveMember("scores");
    document.AddMember("scores", list, allocator);
}

// The 6-bit value of a base64 digit: 'A' is 0, 'a' is 26, '9' is 61. Everything else gives -1,
// including '=' and white space, so padding must be handled before the call.
int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

// Null means no error is set for the operation, which differs from an error with an empty message.
// The pointer leads into this state's table and must not be kept beyond it.
const std::string* LocalGameKitState::ErrorFor(const std::string& operation) const
{
    const auto it = errors.find(operation);
    return it != errors.end() ? &it->second : nullptr;
}

// Problems are added to the list, which is not cleared first. `readable` may be null; it tells
// whether the text was a JSON object at all, not whether its entries were good, so a caller can
// tell a damaged file from one with a few bad entries.
LocalGameKitState ReadLocalGameKitState(const char* bytes, size_t size, std::vector<std::string>& problems, bool* readable)
{
    LocalGameKitState state;
    if (readable != nullptr)
        *readable = false;
    rapidjson::Document document;
    // The length is passed along, so the bytes need no closing zero. Null bytes are parsed as an
    // empty text, which is a parse error and leaves `readable` false.
    document.Parse(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0);
    if (document.HasParseError())
    {
        problems.push_back(std::string("not JSON (") + rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
                           std::to_string(document.GetErrorOffset()) + ")");
        return state;
    }
    Reader reader(problems);
    // Valid JSON such as a bare list stops here, because the member lookups below need an object.
    if (reader.Object(document, "the document") == nullptr)
        return state;
    if (readable != nullptr)
        *readable = true;

    const Value::ConstMemberIterator local = document.FindMember("localPlayer");
    if (local != document.MemberEnd())
    {
        // The player's flag and sign-in mode are read after its identifier is accepted; without
        // one, the whole section is passed over and hasLocalPlayer is not set.
        if (ReadPlayer(reader, local->value, "localPlayer", state.localPlayer))
        {
            state.hasLocalPlayer = true;
            reader.Bool(local->value, "underage", "localPlayer", state.underage);
            std::string signIn;
            // The match is exact, capitals included. An unknown word is reported and the mode
            // keeps its default.
            if (reader.Text(local->value, "signIn", "localPlayer", signIn))
            {
                if (signIn == "silent")
                    state.signIn = LocalGameKitSignIn::Silent;
                else if (signIn == "screen")
                    state.signIn = LocalGameKitSignIn::Screen;
                else if (signIn == "refused")
                    state.signIn = LocalGameKitSignIn::Refused;
                else
                    reader.Problem("localPlayer.signIn", "not \"silent\", \"screen\" or \"refused\"");
            }
        }
    }
    if (const Value* players = reader.Array(document, "players"))
        for (rapidjson::SizeType i = 0; i < players->Size(); ++i)
        {
            LocalGameKitPlayer player;
            if (ReadPlayer(reader, (*players)[i], Where("players", i), player))
                state.players.push_back(std::move(player));
        }
    if (const Value* friends = reader.Array(document, "friends"))
        for (rapidjson::SizeType i = 0; i < friends->Size(); ++i)
        {
            const Value& id = (*friends)[i];
            // Friends are bare identifiers, not objects. They are not matched against the players
            // list here, so one may name a player the file does not describe.
            if (id.IsString() && id.GetStringLength() > 0 && id.GetStringLength() <= kLocalGameKitMaxText)
                state.friends.emplace_back(id.GetString(), id.GetStringLength());
            else
                reader.Problem(Where("friends", i), "not a player identifier");
        }
    if (const Value* descriptions = reader.Array(document, "achievementDescriptions"))
        for (rapidjson::SizeType i = 0; i < descriptions->Size(); ++i)
        {
            const std::string where = Where("achievementDescriptions", i);
            const Value* object = reader.Object((*descriptions)[i], where);
            LocalGameKitDescription description;
            // The null test must come first, as the second half dereferences the object. An entry
            // that is not an object gets two problems, one from Object and one below.
            if (object == nullptr || !reader.Text(*object, "identifier", where, description.identifier))
            {
                reader.Problem(where, "no identifier; left out");
                continue;
            }
            reader.Text(*object, "title", where, description.title);
            reader.Text(*object, "achievedDescription", where, description.achievedDescription);
            reader.Text(*object, "unachievedDescription", where, description.unachievedDescription);
            reader.Bool(*object, "hidden", where, description.hidden);
            reader.Integer(*object, "maximumPoints", where, description.maximumPoints);
            reader.Picture(*object, "image", where, description.image);
            state.descriptions.push_back(std::move(description));
        }
    if (const Value* achievements = reader.Array(document, "achievements"))
        for (rapidjson::SizeType i = 0; i < achievements->Size(); ++i)
        {
            const std::string where = Where("achievements", i);
            const Value* object = reader.Object((*achievements)[i], where);
            LocalGameKitAchievement achievement;
            if (object == nullptr || !reader.Text(*object, "identifier", where, achievement.identifier))
            {
                reader.Problem(where, "no identifier; left out");
                continue;
            }
            // The range is tested after a number was really read, so an absent percentage keeps
            // its default without a report. A value of 150 becomes 100 and -5 becomes 0; the entry
            // is kept either way.
            if (reader.Number(*object, "percentComplete", where, achievement.percentComplete) &&
                (achievement.percentComplete < 0.0 || achievement.percentComplete > 100.0))
            {
                reader.Problem(where + ".percentComplete", "outside 0 to 100; clamped");
                achievement.percentComplete = achievement.percentComplete < 0.0 ? 0.0 : 100.0;
            }
            reader.Bool(*object, "hidden", where, achievement.hidden);
            reader.Number(*object, "lastReportedDate", where, achievement.lastReportedDate);
            state.achievements.push_back(std::move(achievement));
        }
    if (const Value* leaderboards = reader.Array(document, "leaderboards"))
        for (rapidjson::SizeType i = 0; i < leaderboards->Size(); ++i)
        {
            const std::string where = Where("leaderboards", i);
            const Value* object = reader.Object((*leaderboards)[i], where);
            LocalGameKitLeaderboard leaderboard;
            if (object == nullptr || !reader.Text(*object, "identifier", where, leaderboard.identifier))
            {
                reader.Problem(where, "no identifier; left out");
                continue;
            }
            reader.Text(*object, "title", where, leaderboard.title);
            state.leaderboards.push_back(std::move(leaderboard));
        }
    if (const Value* scores = reader.Array(document, "scores"))
        for (rapidjson::SizeType i = 0; i < scores->Size(); ++i)
        {
            const std::string where = Where("scores", i);
            const Value* object = reader.Object((*scores)[i], where);
            LocalGameKitScore score;
            // All three members are required, and reading stops at the first that fails. A value
            // of 12.5 is reported as not whole, then the entry as left out; date and
            // formattedValue are optional.
            if (object == nullptr || !reader.Text(*object, "leaderboard", where, score.leaderboard) ||
                !reader.Text(*object, "playerID", where, score.playerID) || !reader.Integer(*object, "value", where, score.value))
            {
                reader.Problem(where, "no leaderboard, player identifier or value; left out");
                continue;
            }
            reader.Number(*object, "date", where, score.date);
            reader.Text(*object, "formattedValue", where, score.formattedValue);
            state.scores.push_back(std::move(score));
        }
    const Value::ConstMemberIterator errors = document.FindMember("errors");
    if (errors != document.MemberEnd())
    {
        if (reader.Object(errors->value, "errors") != nullptr)
            for (const auto& member : errors->value.GetObject())
            {
                std::string message;
                // Each member name is an operation and its text the message that ErrorFor later
                // finds under that name. Names are not checked against a known set, so a misspelt
                // one is stored without a problem.
                if (reader.Text(errors->value, member.name.GetString(), "errors", message))
                    state.errors[std::string(member.name.GetString(), member.name.GetStringLength())] = message;
            }
    }
    const Value::ConstMemberIterator api = document.FindMember("api");
    // A flag that is missing or not a boolean leaves the state's default for that flag.
    if (api != document.MemberEnd() && reader.Object(api->value, "api") != nullptr)
    {
        reader.Bool(api->value, "friendPlayers", "api", state.friendPlayersApi);
        reader.Bool(api->value, "leaderboardIdentifier", "api", state.leaderboardIdentifierApi);
        reader.Bool(api->value, "scorePlayer", "api", state.scorePlayerApi);
    }
    return state;
}

// Answers the new file text without touching any file. Changes to players, friends or other
// sections of the state are not written, since those are carried over from `original`.
std::string WriteLocalGameKitState(const std::string& original, const LocalGameKitState& state)
{
    rapidjson::Document document;
    document.Parse(original.c_str(), original.size());
    // An empty or broken original is replaced by an empty object, so the result then holds just
    // the two lists.
    if (document.HasParseError() || !document.IsObject())
        document.SetObject();
    WriteAchievements(document, state);
    WriteScores(document, state);
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Strict decoding: the length must be a multiple of 4, and line breaks or spaces are refused. An
// empty text succeeds with no bytes. On failure `out` may hold the groups decoded so far.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        int digits[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char c = text[i + k];
            // Padding counts as such only in the last two places of the last group. Any other '='
            // falls through to Base64Digit, which refuses it.
            if (c == '=' && i + 4 == text.size() && k >= 2)
            {
                // A zero digit keeps the other digits at their places in the 24-bit group.
                digits[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0)
                return false; // a digit after padding
            digits[k] = Base64Digit(c);
            if (digits[k] < 0)
                return false;
        }
        // Four 6-bit digits make 24 bits, which are three bytes. "TWFu" has digits 19, 22, 5 and
        // 46, giving 0x4D616E, the bytes of "Man".
        const uint32_t group = (static_cast<uint32_t>(digits[0]) << 18) | (static_cast<uint32_t>(digits[1]) << 12) |
                               (static_cast<uint32_t>(digits[2]) << 6) | static_cast<uint32_t>(digits[3]);
        out.push_back(static_cast<uint8_t>(group >> 16));
        // Each '=' stands for one missing byte: "TWE=" gives two bytes and "TQ==" one.
        if (padding < 2)
            out.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1)
            out.push_back(static_cast<uint8_t>(group));
    }
    return true;
}

// The inverse of DecodeBase64, always padded to a multiple of 4: 4 bytes give (4 + 2) / 3 * 4 = 8
// characters. With size 0, `bytes` is not read.
std::string EncodeBase64(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3)
    {
        // How many bytes remain, this one included. It keeps the last group from reading past the
        // end; missing bytes count as zero bits.
        const size_t left = size - i;
        const uint32_t group = (static_cast<uint32_t>(bytes[i]) << 16) | (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u) |
                               (left > 2 ? static_cast<uint32_t>(bytes[i + 2]) : 0u);
        text.push_back(kDigits[(group >> 18) & 63]);
        text.push_back(kDigits[(group >> 12) & 63]);
        // The last group shows its missing bytes as '='. The single byte 0x4D makes the group
        // 0x4D0000, digits 19 and 16, so the text is "TQ==".
        text.push_back(left > 1 ? kDigits[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kDigits[group & 63] : '=');
    }
    return text;
}

// Reads the size from the header without decoding the picture. Checksums and the rest of the data
// are not looked at, so success does not prove that the picture can be decoded. On failure width
// and height are left as they were.
bool ReadPngHeaderSize(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, the chunk length and "IHDR", then width and height (big-endian).
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    // Joins four bytes, highest first: 0, 0, 1, 0 give 256. Each is widened to unsigned before the
    // shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int. The length
    // check above covers the last read, bytes 20 to 23.
    auto word = [&](size_t at) {
        return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
               (static_cast<uint32_t>(bytes[at + 2]) << 8) | static_cast<uint32_t>(bytes[at + 3]);
    };
    width = word(16);
    height = word(20);
    return true;
}
