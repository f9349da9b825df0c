/*
 * Answers the kit's operations from one state held in memory, optionally read from a file and
 * written back after reports. Requests go through Core::Post onto an operation queue or, while
 * completions are held, onto a waiting list. The queued block locks the core's mutex, checks for a
 * scripted or sign-in failure, copies out what it needs, unlocks and only then runs the caller's
 * handler. Sign-in comes first for nearly every operation: RunAuthentication sets the flag that
 * the failure check reads. Players, leaderboards and screens hold the core weakly, so they may
 * outlive the kit and then do nothing.
 */
#include "Platform/GameKit/LocalGameKit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Platform/Foundation/NSOperationQueue.h"

namespace
{
// Error codes of the kit's domain that the stand-in answers with.
enum : int64_t
{
    kErrorUnknown = 1,
    kErrorNotAuthenticated = 6,
    kErrorInvalidParameter = 17,
    // Marks an error whose text comes from the state's own script (state.ErrorFor), so it can be
    // told from the errors this code words itself.
    kErrorScripted = 100,
};

NSRef<NSError> MakeError(int64_t code, const std::string& text)
{
    return MakeNSRef<NSError>(kGKErrorDomain, code, text);
}

// Wall-clock seconds with a fraction, on the same scale as the stored dates. LoadScores subtracts
// a stored date from it to get a score's age.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// %g drops trailing zeros and keeps six significant digits, so 50.0 is recorded as "50" and
// 33.3333333 as "33.3333".
std::string FormatPercent(double percent)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", percent);
    return text;
}

// Declared ahead because Core holds references to both classes while their methods use Core's
// members. For the same reason RunAuthentication is defined further down, where the sign-in screen
// is a complete type.
class LocalSignInViewController;
class LocalPlayerObject;
} // namespace

// The state shared by the kit, its queued blocks and the objects it hands out. The mutex is not
// recursive: methods ending in Locked expect it to be held, while Post and Record take it
// themselves and must be called without it. The objects point back weakly, so the references kept
// here form no cycle. It must be owned by a shared_ptr, since RunAuthentication calls
// weak_from_this.
struct LocalGameKit::Core : std::enable_shared_from_this<LocalGameKit::Core>
{
    mutable std::mutex mutex;
    LocalGameKitState state;
    std::string path;
    // After a successful write this becomes the text just written, so the next write starts from
    // what is on disk.
    std::string original;   // the document as read, whose other members a write keeps
    bool writable = false;  // a file that could not be read is never replaced
    std::vector<std::string> problems;
    std::vector<std::string> records;
    NSRef<NSOperationQueue> queue = MakeNSRef<NSOperationQueue>();
    bool holding = false;
    // Blocks posted while holding is set, oldest first. Clearing holding does not queue them;
    // ReleaseHeldCompletions does.
    std::vector<std::function<void()>> held;
    NSRef<LocalPlayerObject> localPlayer;
    // Keeps the sign-in screen alive after the authentication handler returns, as the handler is
    // given a bare pointer.
    NSRef<LocalSignInViewController> signIn;
    GKAuthenticateHandler authenticateHandler;
    // Set once the screen has been handed out, so the next authentication run goes on to the
    // outcome instead of offering the screen again.
    bool signInScreenShown = false;
    // Atomic so that IsAuthenticated can read it without the mutex. RunAuthentication sets it, and
    // nothing here clears it again.
    std::atomic<bool> authenticated{false};

    // The way into the queue for each request. The check and the push share one lock, so a block
    // cannot slip past a hold that is being switched on. The queue itself is called after
    // unlocking, because the blocks take the same mutex.
    void Post(std::function<void()> block)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (holding)
            {
                held.push_back(std::move(block));
                return;
            }
        }
        queue->AddOperation(std::move(block));
    }

    void Record(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(line);
    }

    // Under the mutex: writes the state's reports back (temporary file, then rename).
    void WriteBackLocked()
    {
        // A kit made by FromState has no path, and a file that could not be understood is not
        // writable; in both cases the reports live in memory alone.
        if (path.empty() || !writable)
            return;
        const std::string text = WriteLocalGameKitState(original, state);
        // The temporary file sits beside the target so that the rename stays within one file
        // system and swaps the file in one step. The process id keeps two processes from writing
        // the same temporary file.
        const std::string temporary = path + ".tmp." + std::to_string(getpid());
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(text.data(), static_cast<std::streamsize>(text.size()));
            // The flush brings a full disk or an unopened file to light before the good file is
            // replaced. The line goes straight into records because Record would lock the mutex a
            // second time. The state in memory keeps the report even when the write fails.
            if (!file.flush())
            {
                records.push_back("write failed " + temporary);
                GameKitLog("The local game-centre state could not be written to " + temporary + ".");
                return;
            }
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
        {
            // The error-code form does not throw. It overwrites the rename's error, which has
            // already been acted on.
            std::filesystem::remove(temporary, error);
            records.push_back("write failed " + path);
            GameKitLog("The local game-centre state could not replace " + path + ".");
            return;
        }
        original = text;
    }

    // The result points into the state and is valid only while the mutex is held, so LoadPhoto
    // copies the picture before unlocking. The local player is looked at first, so an entry in the
    // players list with the same identifier does not hide that photo. Null means that no such
    // player is stored, which differs from a stored player whose picture is not present.
    const LocalGameKitPicture* FindPhotoLocked(const GKText& playerID) const
    {
        if (!playerID)
            return nullptr;
        if (state.hasLocalPlayer && state.localPlayer.playerID == *playerID)
            return &state.localPlayer.photo;
        for (const LocalGameKitPlayer& player : state.players)
            if (player.playerID == *playerID)
                return &player.photo;
        return nullptr;
    }

    bool IsFriendLocked(const std::string& playerID) const
    {
        return std::find(state.friends.begin(), state.friends.end(), playerID) != state.friends.end();
    }

    // Builds a new object on each call, so two lookups of one player give two objects. The players
    // list is searched before the local player, who counts as no friend when found by the second
    // search. Null means an unknown identifier: LoadPlayersForIdentifiers leaves such a player
    // out, while LoadFriendList puts a bare one in its place.
    NSRef<GKPlayer> MakePlayerLocked(const std::string& playerID) const
    {
        // A player stored without an alias has none.
        for (const LocalGameKitPlayer& player : state.players)
            if (player.playerID == playerID)
                return MakeNSRef<GKPlayer>(player.playerID, player.alias.empty() ? GKText() : GKText(player.alias), IsFriendLocked(playerID));
        if (state.hasLocalPlayer && state.localPlayer.playerID == playerID)
            return MakeNSRef<GKPlayer>(playerID, state.localPlayer.alias, false);
        return nullptr;
    }

    // Under the mutex: the scripted error of an operation, or one for a player not signed in.
    NSRef<NSError> FailureLocked(const char* operation, bool needsSignIn) const
    {
        // The scripted error is checked first, so a scripted operation fails with its own message
        // even when nobody is signed in.
        if (const std::string* message = state.ErrorFor(operation))
            return MakeError(kErrorScripted, *message);
        if (needsSignIn && !authenticated.load())
            return MakeError(kErrorNotAuthenticated, "The requested operation could not be completed because local player has not been authenticated.");
        return nullptr;
    }

    // A picture as the kit hands it over: a PNG of the size its header gives, or an error (and a
    // log line for bytes that are no PNG).
    void DeliverPicture(const LocalGameKitPicture* picture, const std::string& what, const GKImageHandler& handler)
    {
        if (picture == nullptr || !picture->present)
        {
            handler(nullptr, MakeError(kErrorUnknown, "There is no " + what + ".").Get());
            return;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        if (!ReadPngHeaderSize(picture->bytes, width, height))
        {
            GameKitLog("The local game-centre state's " + what + " is not a PNG image.");
            handler(nullptr, MakeError(kErrorUnknown, "The " + what + " could not be read.").Get());
            return;
        }
        // The size comes from the PNG header alone; the pixel data is not looked at here, so a
        // file with a good header and damaged contents still reaches the handler as an image.
        NSRef<UIImage> image = MakeNSRef<UIImage>(picture->bytes, CGSize{static_cast<double>(width), static_cast<double>(height)});
        handler(image.Get(), nullptr);
    }

    void RunAuthentication();
};

namespace
{
// Identity, age flag and selector answer are copied from the state at construction, so they can be
// read without a lock. Whether the player is signed in is asked of the core each time, and is
// false once the core has gone.
class LocalPlayerObject : public GKLocalPlayer
{
public:
    LocalPlayerObject(std::weak_ptr<LocalGameKit::Core> core, const LocalGameKitState& state)
        : GKLocalPlayer(state.hasLocalPlayer ? GKText(state.localPlayer.playerID) : GKText(),
              state.hasLocalPlayer ? GKText(state.localPlayer.alias) : GKText(), false),
          m_Core(std::move(core)), m_Underage(state.underage), m_AnswersFriendPlayers(state.friendPlayersApi)
    {
    }

    bool RespondsToSelector(const char* name) const override
    {
        // The state decides whether this device looks like a newer or an older kit. A null name
        // goes to the base class, since building a string from null is undefined.
        if (name != nullptr && std::string(name) == "loadFriendPlayersWithCompletionHandler:")
            return m_AnswersFriendPlayers;
        return GKLocalPlayer::RespondsToSelector(name);
    }
    bool IsAuthenticated() const override
    {
        std::shared_ptr<LocalGameKit::Core> core = m_Core.lock();
        return core != nullptr && core->authenticated.load();
    }
    bool IsUnderage() const override { return m_Underage; }

    void SetAuthenticateHandler(GKAuthenticateHandler handler) override
    {
        std::shared_ptr<LocalGameKit::Core> core = m_Core.lock();
        if (core == nullptr)
            return;
        {
            // The lock ends before Post is called, as Post takes the same mutex. The queued run
            // reads the handler from the core when it starts, so if two are installed quickly,
            // both runs may use the second.
            std::lock_guard<std::mutex> lock(core->mutex);
            core->authenticateHandler = std::move(handler);
        }
        core->Post([weak = m_Core] {
            if (std::shared_ptr<LocalGameKit::Core> alive = weak.lock())
                alive->RunAuthentication();
        });
    }

    void LoadFriendPlayers(GKPlayersHandler handler) override
    {
        LoadFriendList([handler](const GKPlayerList* players, const std::vector<std::string>*, NSError* error) { handler(players, error); });
    }

    void LoadFriends(GKIdentifiersHandler handler) override
    {
        LoadFriendList([handler](const GKPlayerList*, const std::vector<std::string>* ids, NSError* error) { handler(ids, error); });
    }

private:
    using FriendHandler = std::function<void(const GKPlayerList*, const std::vector<std::string>*, NSError*)>;
    // Serves both friend queries with one walk over the friends, so the players and the
    // identifiers have the same length and order. Each public method passes on the list it needs.
    void LoadFriendList(FriendHandler handler)
    {
        std::shared_ptr<LocalGameKit::Core> core = m_Core.lock();
        if (core == nullptr)
            return;
        core->Post([weak = m_Core, handler] {
            std::shared_ptr<LocalGameKit::Core> alive = weak.lock();
            if (alive == nullptr)
                return;
            GKPlayerList players;
            std::vector<std::string> ids;
            NSRef<NSError> error;
            {
                std::lock_guard<std::mutex> lock(alive->mutex);
                error = alive->FailureLocked("loadFriends", true);
                if (!error)
                    for (const std::string& id : alive->state.friends)
                    {
                        ids.push_back(id);
                        NSRef<GKPlayer> player = alive->MakePlayerLocked(id);
                        // A friend with no stored details still gets an entry: the identifier, no
                        // alias, and marked as a friend.
                        players.push_back(player ? player : MakeNSRef<GKPlayer>(id, GKText(), true));
                    }
            }
            // The handler runs after the lock is released, so it may call the kit again. The lists
            // are locals of this block and are valid only during the call.
            if (error)
                handler(nullptr, nullptr, error.Get());
            else
                handler(&players, &ids, nullptr);
        });
    }

    std::weak_ptr<LocalGameKit::Core> m_Core;
    bool m_Underage;
    bool m_AnswersFriendPlayers;
};

// The sign-in screen: it signs the player in as soon as it is on display, takes itself away
// and lets the kit run the authentication handler again.
class LocalSignInViewController : public UIViewController
{
public:
    explicit LocalSignInViewController(std::weak_ptr<LocalGameKit::Core> core) : m_Core(std::move(core)) {}
    const char* ClassName() const override { return "GKSignInViewController"; }

    // The second half of a sign-in with a screen. The first RunAuthentication handed this screen
    // out and set signInScreenShown; once the game presents it, this posts the second run, which
    // signs the player in or reports the scripted error. If the game does not show the screen,
    // that run is not posted.
    void ViewDidAppear(bool) override
    {
        std::shared_ptr<LocalGameKit::Core> core = m_Core.lock();
        if (core == nullptr)
            return;
        core->Record("present sign-in");
        // The dismissal is asked for before the next run is posted, so the game does not hear the
        // outcome while this screen has yet to be told to leave.
        if (UIViewController* presenter = PresentingViewController())
            presenter->DismissViewController();
        core->Post([weak = m_Core] {
            if (std::shared_ptr<LocalGameKit::Core> alive = weak.lock())
                alive->RunAuthentication();
        });
    }
    void ViewDidDisappear(bool) override
    {
        if (std::shared_ptr<LocalGameKit::Core> core = m_Core.lock())
            core->Record("dismiss sign-in");
    }

private:
    std::weak_ptr<LocalGameKit::Core> m_Core;
};

class LocalDescription : public GKAchievementDescription
{
public:
    using GKAchievementDescription::GKAchievementDescription;
};

// Holds the results of the last load behind its own mutex, so the getters do not wait on the core.
// The settings in the base class have no lock and are read when the queued block runs, so leave
// them alone between LoadScores and its handler.
class LocalLeaderboard : public GKLeaderboard
{
public:
    LocalLeaderboard(std::weak_ptr<LocalGameKit::Core> core, GKPlayerList players) : GKLeaderboard(std::move(players)), m_Core(std::move(core)) {}

    void LoadScores(GKScoresHandler handler) override;
    bool IsLoading() const override { return m_Loading.load(); }
    GKScore* LocalPlayerScore() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_LocalScore.Get();
    }
    uint64_t MaxRange() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_MaxRange;
    }
    GKText Title() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Title;
    }

private:
    std::weak_ptr<LocalGameKit::Core> m_Core;
    std::atomic<bool> m_Loading{false};
    mutable std::mutex m_Mutex;
    NSRef<GKScore> m_LocalScore;
    // The number of scores that passed the filters, not the number returned: with 60 matches and a
    // range of 25 it is 60.
    uint64_t m_MaxRange = 0;
    GKText m_Title;
};

void LocalLeaderboard::LoadScores(GKScoresHandler handler)
{
    std::shared_ptr<LocalGameKit::Core> core = m_Core.lock();
    if (core == nullptr)
        return;
    m_Loading.store(true);
    // A counted reference keeps the leaderboard alive until the block has run, even if the caller
    // drops its own at once.
    NSRef<LocalLeaderboard> self(this);
    core->Post([weak = m_Core, self, handler] {
        std::shared_ptr<LocalGameKit::Core> alive = weak.lock();
        if (alive == nullptr)
            return;
        GKScoreList result;
        NSRef<NSError> error;
        NSRef<GKScore> localScore;
        uint64_t maxRange = 0;
        GKText title;
        {
            std::lock_guard<std::mutex> lock(alive->mutex);
            const LocalGameKitState& state = alive->state;
            const GKRange range = self->Range();
            // A leaderboard without an identifier matches nothing and ends in the
            // invalid-parameter error below.
            const auto board = std::find_if(state.leaderboards.begin(), state.leaderboards.end(),
                [&](const LocalGameKitLeaderboard& b) { return self->Identifier() && b.identifier == *self->Identifier(); });
            // The checks run in order and the first error stands: scripted or not signed in, then
            // an unknown leaderboard, then a bad range. Past them, no error means that board
            // points at a real entry.
            error = alive->FailureLocked("loadScores", true);
            if (!error && board == state.leaderboards.end())
                error = MakeError(kErrorInvalidParameter, "No leaderboard has the identifier " + self->Identifier().value_or("(none)") + ".");
            if (!error && (range.location < 1 || range.length < 1 || range.length > 100))
                error = MakeError(kErrorInvalidParameter, "The range (" + std::to_string(range.location) + ", " + std::to_string(range.length) +
                                                              ") is not valid: it starts at 1 and holds 1 to 100 scores.");
            if (!error)
            {
                title = board->title;
                const double now = Now();
                // The windows roll back from now and do not follow the calendar; any scope other
                // than 0 or 1 has no limit. A score 90000 seconds old is left out for scope 0
                // (over 86400) but kept for scope 1 (under 604800).
                const double window = self->TimeScope() == 0 ? 86400.0 : self->TimeScope() == 1 ? 7 * 86400.0 : -1.0;
                // Points into state.scores, so it must not be used after the mutex is released.
                std::vector<const LocalGameKitScore*> chosen;
                for (const LocalGameKitScore& score : state.scores)
                {
                    if (score.leaderboard != board->identifier || (window > 0 && now - score.date > window))
                        continue;
                    const bool isLocal = state.hasLocalPlayer && score.playerID == state.localPlayer.playerID;
                    // The friends scope keeps the local player's own score too. It combines with
                    // the player list below, so a score must pass both.
                    if (self->PlayerScope() == 1 && !isLocal && !alive->IsFriendLocked(score.playerID))
                        continue;
                    if (!self->Players().empty() &&
                        std::none_of(self->Players().begin(), self->Players().end(), [&](const NSRef<GKPlayer>& p) { return p->PlayerID() == score.playerID; }))
                        continue;
                    chosen.push_back(&score);
                }
                // Highest value first. The stable sort leaves equal values in stored order, and
                // they get ranks of their own: 90, 80, 80 rank as 1, 2, 3.
                std::stable_sort(chosen.begin(), chosen.end(), [](const LocalGameKitScore* a, const LocalGameKitScore* b) { return a->value > b->value; });
                maxRange = chosen.size();
                // Walks all the matches and not just the range, because the local player's score
                // is wanted even when it lies outside. Ranks count from 1 over the filtered
                // scores, so the same score can rank differently under another scope.
                for (size_t i = 0; i < chosen.size(); ++i)
                {
                    const LocalGameKitScore& stored = *chosen[i];
                    NSRef<GKScore> score = MakeNSRef<GKScore>(stored.leaderboard);
                    score->SetValue(stored.value);
                    NSRef<GKPlayer> player = alive->MakePlayerLocked(stored.playerID);
                    score->SetDetails(stored.date, stored.formattedValue.empty() ? std::to_string(stored.value) : stored.formattedValue, player,
                        stored.playerID, static_cast<int64_t>(i + 1), state.scorePlayerApi);
                    const bool isLocal = state.hasLocalPlayer && stored.playerID == state.localPlayer.playerID;
                    if (isLocal)
                        localScore = score;
                    // Location counts from 1 and the end is exclusive: location 26 with length 25
                    // returns ranks 26 to 50. A range past the last score gives an empty list and
                    // no error.
                    if (i + 1 >= range.location && i + 1 < range.location + range.length)
                        result.push_back(score);
                }
            }
        }
        {
            // Taken after the core's mutex is released, so the two locks are not held together.
            // After an error these values are empty, which wipes the results of an earlier load.
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_LocalScore = localScore;
            self->m_MaxRange = maxRange;
            self->m_Title = title;
        }
        // Cleared before the handler runs, so a handler that asks IsLoading is told the load is
        // over.
        self->m_Loading.store(false);
        if (error)
            handler(nullptr, error.Get());
        else
            handler(&result, nullptr);
    });
}
} // namespace

// One step of signing in, run on the queue each time a handler is installed and again after the
// sign-in screen appears. It ends in one of three ways: a screen to show, an error, or the flag
// set with both arguments null.
void LocalGameKit::Core::RunAuthentication()
{
    GKAuthenticateHandler handler;
    NSRef<UIViewController> screen;
    NSRef<NSError> error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        handler = authenticateHandler;
        // A refusal without a scripted message gives the handler neither screen nor error and
        // leaves the flag unset, so the game must ask IsAuthenticated to tell it from success.
        // Since this branch also covers a missing local player, a signed-in state always has one.
        if (!state.hasLocalPlayer || state.signIn == LocalGameKitSignIn::Refused)
        {
            if (const std::string* message = state.ErrorFor("authenticate"))
                error = MakeError(kErrorScripted, *message);
        }
        else if (state.signIn == LocalGameKitSignIn::Screen && !signInScreenShown)
        {
            signInScreenShown = true;
            signIn = MakeNSRef<LocalSignInViewController>(weak_from_this());
            screen = signIn;
        }
        else if (const std::string* message = state.ErrorFor("authenticate"))
            error = MakeError(kErrorScripted, *message);
        else
            authenticated.store(true);
    }
    // The handler was copied under the lock and runs outside it, so it may install another handler
    // or start a load without blocking on the mutex.
    if (handler)
        handler(screen.Get(), error.Get());
}

LocalGameKit::LocalGameKit() : m_Core(std::make_shared<Core>())
{
}

LocalGameKit::~LocalGameKit()
{
    // The order matters: held blocks are queued first, then the wait lets them finish while the
    // core still exists. A block that ran after the core had gone would return without calling its
    // handler.
    ReleaseHeldCompletions();
    m_Core->queue->WaitUntilAllOperationsAreFinished();
}

std::shared_ptr<LocalGameKit> LocalGameKit::Open(const std::string& statePath)
{
    // The kit is not shared with other threads until Open returns, so the core is filled in
    // without the lock.
    std::shared_ptr<LocalGameKit> kit(new LocalGameKit());
    Core& core = *kit->m_Core;
    core.path = statePath;
    std::ifstream file(statePath, std::ios::binary);
    if (!file)
    {
        // With no file there is nothing to lose, so the first successful report creates it.
        core.writable = true;
        core.problems.push_back("no file; an empty state");
    }
    else
    {
        core.original.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        bool readable = false;
        core.state = ReadLocalGameKitState(core.original.data(), core.original.size(), core.problems, &readable);
        core.writable = readable;
        if (!readable)
            core.problems.push_back("not written back, so nothing in it is lost");
    }
    for (const std::string& problem : core.problems)
        GameKitLog("The local game-centre state " + statePath + ": " + problem);
    // Made after the state is read, because the player copies its identity and flags from it. A
    // player made earlier would have no identifier.
    core.localPlayer = MakeNSRef<LocalPlayerObject>(kit->m_Core, core.state);
    return kit;
}

// Path and writable keep their defaults here, so reports change the memory and touch no file.
std::shared_ptr<LocalGameKit> LocalGameKit::FromState(LocalGameKitState state)
{
    std::shared_ptr<LocalGameKit> kit(new LocalGameKit());
    kit->m_Core->state = std::move(state);
    kit->m_Core->localPlayer = MakeNSRef<LocalPlayerObject>(kit->m_Core, kit->m_Core->state);
    return kit;
}

const std::string& LocalGameKit::StatePath() const
{
    return m_Core->path;
}

std::vector<std::string> LocalGameKit::Problems() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->problems;
}

LocalGameKitState LocalGameKit::State() const
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    return m_Core->state;
}

// Affects blocks posted from now on. Turning the hold off leaves those already waiting in place
// until they are released.
void LocalGameKit::HoldCompletions(bool hold)
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    m_Core->holding = hold;
}

// Queues the oldest held blocks, up to count, and returns how many. With three waiting and a count
// of 2, the first two are queued, one stays and the result is 2. The hold itself is not lifted, so
// blocks posted by the released handlers are held in turn.
size_t LocalGameKit::ReleaseHeldCompletions(size_t count)
{
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(m_Core->mutex);
        std::vector<std::function<void()>>& held = m_Core->held;
        const size_t taken = std::min(count, held.size());
        blocks.assign(std::make_move_iterator(held.begin()), std::make_move_iterator(held.begin() + static_cast<std::ptrdiff_t>(taken)));
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    for (std::function<void()>& block : blocks)
        m_Core->queue->AddOperation(std::move(block));
    return blocks.size();
}

// Waits for queued blocks only. Held ones are not on the queue, so this returns while they are
// still waiting.
void LocalGameKit::WaitUntilIdle()
{
    m_Core->queue->WaitUntilAllOperationsAreFinished();
}

// The swap empties the list under the lock, so each record is handed out once.
std::vector<std::string> LocalGameKit::TakeRecords()
{
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    std::vector<std::string> records;
    records.swap(m_Core->records);
    return records;
}

NSRef<GKLocalPlayer> LocalGameKit::LocalPlayer()
{
    return m_Core->localPlayer;
}

void LocalGameKit::LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, GKPlayersHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), identifiers, handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        GKPlayerList players;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // The one load here that works before sign-in; a scripted error can still stop it.
            error = core->FailureLocked("loadPlayers", false);
            // The result follows the order asked for and skips unknown identifiers, so it can be
            // shorter than the request and its positions need not match. Callers must pair players
            // by PlayerID.
            if (!error)
                for (const std::string& id : identifiers)
                    if (NSRef<GKPlayer> player = core->MakePlayerLocked(id))
                        players.push_back(player);
        }
        if (error)
            handler(nullptr, error.Get());
        else
            handler(&players, nullptr);
    });
}

void LocalGameKit::LoadAchievements(GKAchievementsHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        GKAchievementList achievements;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            error = core->FailureLocked("loadAchievements", true);
            if (!error)
                for (const LocalGameKitAchievement& stored : core->state.achievements)
                {
                    NSRef<GKAchievement> achievement = MakeNSRef<GKAchievement>(stored.identifier);
                    achievement->SetPercentComplete(stored.percentComplete);
                    achievement->SetHidden(stored.hidden);
                    achievement->SetLastReportedDate(stored.lastReportedDate);
                    achievements.push_back(achievement);
                }
        }
        if (error)
            handler(nullptr, error.Get());
        else
            handler(&achievements, nullptr);
    });
}

void LocalGameKit::ReportAchievements(const GKAchievementList& achievements, GKErrorHandler handler)
{
    // The values as they are now: the caller may change its objects once the call returns.
    std::vector<std::pair<GKText, double>> reports;
    for (const NSRef<GKAchievement>& achievement : achievements)
        if (achievement)
            reports.emplace_back(achievement->Identifier(), achievement->PercentComplete());
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), reports, handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            error = core->FailureLocked("reportAchievements", true);
            // The whole batch is checked before any of it is stored, so one bad entry refuses them
            // all. Progress must be finite because std::clamp would pass a NaN through into the
            // state.
            for (const auto& report : reports)
                if (!error && (!report.first || report.first->empty() || report.first->size() > kLocalGameKitMaxText || !std::isfinite(report.second)))
                    error = MakeError(kErrorInvalidParameter, "An achievement identifier is missing or too long, or its progress is no number.");
            if (!error)
            {
                for (const auto& report : reports)
                {
                    const std::string& identifier = *report.first;
                    // Progress outside 0 to 100 is pulled in and not refused: 130 is stored as 100
                    // and -5 as 0.
                    const double clamped = std::clamp(report.second, 0.0, 100.0);
                    auto it = std::find_if(core->state.achievements.begin(), core->state.achievements.end(),
                        [&](const LocalGameKitAchievement& a) { return a.identifier == identifier; });
                    // The end iterator cannot be written through, so the new entry's iterator from
                    // insert replaces it.
                    if (it == core->state.achievements.end())
                        it = core->state.achievements.insert(core->state.achievements.end(), LocalGameKitAchievement{identifier});
                    // The latest report wins, even when it is lower: 40 after 60 leaves 40. Scores
                    // behave differently and keep the best.
                    it->percentComplete = clamped;
                    it->lastReportedDate = Now();
                    core->records.push_back("report achievement " + identifier + " " + FormatPercent(clamped));
                }
                // One write for the whole batch, still under the lock, so the file matches the
                // state that this batch produced.
                core->WriteBackLocked();
            }
        }
        handler(error.Get());
    });
}

void LocalGameKit::ResetAchievements(GKErrorHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            error = core->FailureLocked("resetAchievements", true);
            if (!error)
            {
                // Removes the stored progress entirely; the descriptions stay. A later load gives
                // an empty list, not entries at 0.
                core->state.achievements.clear();
                core->records.push_back("reset achievements");
                core->WriteBackLocked();
            }
        }
        handler(error.Get());
    });
}

void LocalGameKit::LoadAchievementDescriptions(GKDescriptionsHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        GKDescriptionList descriptions;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            error = core->FailureLocked("loadAchievementDescriptions", true);
            if (!error)
                for (const LocalGameKitDescription& d : core->state.descriptions)
                    descriptions.push_back(MakeNSRef<LocalDescription>(
                        GKAchievementDescription::Texts{d.identifier, d.title, d.achievedDescription, d.unachievedDescription}, d.hidden,
                        d.maximumPoints));
        }
        if (error)
            handler(nullptr, error.Get());
        else
            handler(&descriptions, nullptr);
    });
}

void LocalGameKit::ReportScores(const GKScoreList& scores, GKErrorHandler handler)
{
    // Identifiers and values are copied before the call returns, so later changes to the caller's
    // score objects do not reach the queued block. Null entries are dropped.
    std::vector<std::pair<GKText, int64_t>> reports;
    for (const NSRef<GKScore>& score : scores)
        if (score)
            reports.emplace_back(score->LeaderboardIdentifier(), score->Value());
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), reports, handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        NSRef<NSError> error;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            LocalGameKitState& state = core->state;
            error = core->FailureLocked("reportScores", true);
            // Every leaderboard is checked before anything is stored, so a batch naming one
            // unknown board changes nothing. An identifier quoted in the error is cut to 256 bytes
            // to keep the message short.
            for (const auto& report : reports)
            {
                const GKText& board = report.first;
                if (!error && (!board || std::none_of(state.leaderboards.begin(), state.leaderboards.end(),
                                             [&](const LocalGameKitLeaderboard& b) { return b.identifier == *board; })))
                    error = MakeError(kErrorInvalidParameter, "No leaderboard has the identifier " + board.value_or("(none)").substr(0, 256) + ".");
            }
            if (!error)
            {
                for (const auto& report : reports)
                {
                    const GKText& board = report.first;
                    const int64_t value = report.second;
                    // The kit keeps each player's best score of a leaderboard.
                    auto it = std::find_if(state.scores.begin(), state.scores.end(),
                        [&](const LocalGameKitScore& s) { return s.leaderboard == *board && s.playerID == state.localPlayer.playerID; });
                    if (it == state.scores.end())
                        state.scores.push_back(LocalGameKitScore{*board, state.localPlayer.playerID, value, Now(), std::string()});
                    else if (value > it->value)
                        *it = LocalGameKitScore{*board, state.localPlayer.playerID, value, Now(), std::string()};
                    core->records.push_back("report score " + *board + " " + std::to_string(value));
                }
                core->WriteBackLocked();
            }
        }
        handler(error.Get());
    });
}

NSRef<GKLeaderboard> LocalGameKit::MakeLeaderboard(const GKPlayerList& players)
{
    return MakeNSRef<LocalLeaderboard>(m_Core, players);
}

NSRef<GKGameCenterViewController> LocalGameKit::MakeGameCenterViewController()
{
    // The recorder holds the core weakly, so a screen still on display after the kit has gone
    // drops its lines. The lock is taken afterwards, just to read the state's flag.
    NSRef<GKGameCenterViewController> controller =
        MakeNSRef<GKGameCenterViewController>([weak = std::weak_ptr<Core>(m_Core)](const std::string& line) {
            if (std::shared_ptr<Core> core = weak.lock())
                core->Record(line);
        });
    std::lock_guard<std::mutex> lock(m_Core->mutex);
    controller->SetAnswersLeaderboardIdentifier(m_Core->state.leaderboardIdentifierApi);
    return controller;
}

// The size is ignored: one picture is stored for a player and it answers for both sizes. The
// identifier is copied, as the player may be gone when the block runs.
void LocalGameKit::LoadPhoto(const GKPlayer& player, int, GKImageHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), id = player.PlayerID(), handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        LocalGameKitPicture picture;
        const LocalGameKitPicture* found = nullptr;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            if (const LocalGameKitPicture* stored = core->FindPhotoLocked(id))
            {
                // Copied so that the PNG check and the handler can work on the picture after the
                // mutex is released. With no match, found stays null and the handler gets an
                // error.
                picture = *stored;
                found = &picture;
            }
        }
        core->DeliverPicture(found, "photo of player " + id.value_or("(none)"), handler);
    });
}

void LocalGameKit::LoadImage(const GKAchievementDescription& description, GKImageHandler handler)
{
    m_Core->Post([weak = std::weak_ptr<Core>(m_Core), id = description.Identifier(), handler] {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr)
            return;
        LocalGameKitPicture picture;
        const LocalGameKitPicture* found = nullptr;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // The search does not stop at a match, so if two descriptions share an identifier the
            // last one's image is used.
            for (const LocalGameKitDescription& d : core->state.descriptions)
                if (id && d.identifier == *id)
                {
                    picture = d.image;
                    found = &picture;
                }
        }
        core->DeliverPicture(found, "image of achievement " + id.value_or("(none)"), handler);
    });
}
