// The local game-centre service's state file, as a damaged disk or a hand edit may leave it:
// reading never fails, every value it keeps is within its bounds, and the document written back
// with the reports reads again to the same achievements and scores.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/GameKit/LocalGameKitState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    bool readable = false;
    const LocalGameKitState state = ReadLocalGameKitState(text.data(), text.size(), problems, &readable);
    for (const LocalGameKitAchievement& achievement : state.achievements)
        if (!(achievement.percentComplete >= 0.0 && achievement.percentComplete <= 100.0) || !std::isfinite(achievement.lastReportedDate))
            std::abort();
    for (const LocalGameKitPlayer& player : state.players)
        if (player.playerID.empty() || player.playerID.size() > kLocalGameKitMaxText)
            std::abort();
    if (!readable)
        return 0;
    const std::string written = WriteLocalGameKitState(text, state);
    std::vector<std::string> again;
    const LocalGameKitState reread = ReadLocalGameKitState(written.data(), written.size(), again);
    if (reread.achievements.size() != state.achievements.size() || reread.scores.size() != state.scores.size())
        std::abort();
    for (size_t i = 0; i < state.scores.size(); ++i)
        if (reread.scores[i].value != state.scores[i].value || reread.scores[i].playerID != state.scores[i].playerID)
            std::abort();
    return 0;
}
