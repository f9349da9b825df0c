// The touch, motion, controller and key lines of event scripts: good lines are kept, bad ones are
// reported with the file and the line and skipped.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/TouchSources.h"
#include "Platform/UIKit/UIApplication.h"

// Parses all rows as one script and then matches events and errors back to their rows, so a line
// that is wrongly kept, dropped or reported shows up at its own row.
TEST(InputScriptVerbs, GoodLinesAreKeptAndBadOnesReportedWithTheirLine)
{
    // Has to run before the parse, which reports verbs it does not know as errors.
    UIApplication::RegisterScriptVerbs();
    struct Row
    {
        const char* line;
        const char* error; // null: kept
    };
    // Each error is a part of the expected message, not all of it. 1e999 overflows a double, so it
    // is refused just as nan and inf are.
    const Row rows[] = {
        {"touch 0 began 10 20 taps=2 type=stylus force=1.5", nullptr},
        {"touch 0 hovered 10 20", "unknown phase \"hovered\""},
        {"touch 0 moved 10 x", "\"x\" is not a finite number"},
        {"touch 0 moved nan 1", "\"nan\" is not a finite number"},
        {"touch 0 moved 1 inf", "\"inf\" is not a finite number"},
        {"touch 0 ended 1 2 pressure=3", "is not taps=N"},
        {"drag 1 0 0 10 10 4", nullptr},
        {"drag 1 0 0 10 10 0", "is not a frame count"},
        {"accel 0 0 -1", nullptr},
        {"gyro 1 2 1e999", "is not a finite number"},
        {"attitude 0 0 0 1", nullptr},
        {"user-accel 0 0", "arguments"},
        {"controller-connect 1 extended motion", nullptr},
        {"controller-connect 1 wireless", "is not extended or standard"},
        {"controller 1 press a", nullptr},
        {"controller 1 press z", "\"z\" is not a controller button"},
        {"controller 1 stick right 0.5 -0.5", nullptr},
        {"controller 1 stick up 0 0", "is not left or right"},
        {"controller 1 pause", nullptr},
        {"key escape", nullptr},
        {"key return", nullptr},
        {"key f1", "key is return, done, cancel, backspace or escape"},
    };
    std::string text;
    // One row makes one line, so row i is line i + 1 of the script.
    for (const Row& row : rows)
        text += std::string("frame 1 ") + row.line + "\n";
    std::vector<ScriptEvent> events;
    std::vector<std::string> errors;
    ParseEventScript(text, "input.events", events, errors);
    size_t kept = 0, reported = 0;
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const std::string where = "input.events:" + std::to_string(i + 1) + ": ";
        if (rows[i].error == nullptr)
        {
            ASSERT_LT(kept, events.size());
            EXPECT_EQ(events[kept++].line, static_cast<int>(i + 1)) << rows[i].line;
            continue;
        }
        ASSERT_LT(reported, errors.size()) << rows[i].line;
        const std::string& error = errors[reported++];
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(rows[i].error), std::string::npos) << error;
    }
    // Catches events left over after the last row; the next line does the same for errors.
    EXPECT_EQ(kept, events.size());
    EXPECT_EQ(reported, errors.size());
}
