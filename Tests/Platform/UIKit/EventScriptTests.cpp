/*
 * Feeds whole texts to the event-script and device-profile parsers and compares both what was kept
 * and the exact error list. Both parsers go on after a bad line and append to the caller's
 * vectors, so one text can mix good and bad lines. Script lines are checked against the verbs
 * registered beforehand, while profile lines overwrite the fields of a profile that already holds
 * defaults.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/EventScript.h"

namespace
{
TEST(EventScript, ReadsFrameAndTimeEventsAndReportsBadLines)
{
    // The numbers are the fewest and most arguments, checked while parsing. No handler is needed,
    // since these events are not run.
    RegisterEventScriptVerb("tap", 2, 3, nullptr);
    RegisterEventScriptVerb("resign", 0, 0, nullptr);
    const std::string text = "# a comment\n"
                             "\n"
                             "frame 3 tap 10 20\n"
                             "t 1.5 tap 1 2 \"two words\"\r\n"
                             "frame 0 resign\n"
                             "frame -1 resign\n"
                             "t nan resign\n"
                             "t -2 resign\n"
                             "frame 1 tap 1\n"
                             "frame 1 fly\n"
                             "frame 1 tap \"open\n"
                             "frame 1\n"
                             "at 1 resign\n";
    std::vector<ScriptEvent> events;
    std::vector<std::string> errors;
    ParseEventScript(text, "s.txt", events, errors);
    // Of 13 lines, 2 are skipped, 3 are kept and 8 are reported.
    ASSERT_EQ(events.size(), 3u);
    // Events stay in the order of the text: the one for frame 3 comes before the one for frame 0.
    EXPECT_EQ(events[0].trigger, ScriptEvent::Trigger::kFrame);
    EXPECT_EQ(events[0].frame, 3u);
    EXPECT_EQ(events[0].args, (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].trigger, ScriptEvent::Trigger::kTime);
    EXPECT_DOUBLE_EQ(events[1].seconds, 1.5);
    // Quotes group words into one argument and are removed, so this line has 3 arguments, the most
    // that tap allows.
    EXPECT_EQ(events[1].args, (std::vector<std::string>{"1", "2", "two words"}));
    EXPECT_EQ(events[2].verb, "resign");
    const std::vector<std::string> expected = {
        "s.txt:6: \"-1\" is not a frame number",
        "s.txt:7: \"nan\" is not a time in seconds",
        "s.txt:8: \"-2\" is not a time in seconds",
        "s.txt:9: \"tap\" takes 2 to 3 arguments, not 1",
        "s.txt:10: unknown verb \"fly\"",
        "s.txt:11: unterminated quote",
        "s.txt:12: expected \"frame N verb args\" or \"t SECONDS verb args\"",
        "s.txt:13: a line starts with \"frame\" or \"t\", not \"at\"",
    };
    EXPECT_EQ(errors, expected);
    UnregisterEventScriptVerb("tap");
    EXPECT_EQ(FindEventScriptVerb("tap"), nullptr);

    // Cleared so that the comparison below sees just the error from loading, which names the file
    // without a line number.
    errors.clear();
    EXPECT_FALSE(LoadEventScript("/nonexistent/script", events, errors));
    EXPECT_EQ(errors, std::vector<std::string>{"/nonexistent/script: cannot be read"});
}

TEST(DeviceProfile, KeysOverTheDefaultsAndBadLinesReported)
{
    const std::string text = "# an iPad\n"
                             "model = iPad6,11\n"
                             "name =  Workshop iPad \n"
                             "system-version = 9.3\n"
                             "screen-width = 1536\n"
                             "screen-height = 2048\n"
                             "scale = 2\n"
                             "maximum-frames-per-second = 120\n"
                             "display-gamut = p3\n"
                             "languages = zh-Hans-CN, en\n"
                             "memory-mb = 2000\n"
                             "processors = 2\n"
                             "reachability = cellular\n"
                             "metal = 1\n"
                             "scale = 9\n"
                             "processors = none\n"
                             "display-gamut = rec2020\n"
                             "model =\n"
                             "colour = blue\n"
                             "just words\n";
    DeviceProfile profile = DeviceProfile::Defaults();
    // Copied before parsing, so the defaults can still be checked after the profile has been
    // overwritten.
    const DeviceProfile defaults = profile;
    std::vector<std::string> errors;
    ParseDeviceProfile(text, "ipad.txt", profile, errors);
    // The comma belongs to the value here; it separates entries for the languages key.
    EXPECT_EQ(profile.model, "iPad6,11");
    // Spaces around the value are trimmed and the one inside it is kept.
    EXPECT_EQ(profile.name, "Workshop iPad");
    // The text has no key for this field, so it still holds the default.
    EXPECT_EQ(profile.systemName, "iOS");
    EXPECT_EQ(profile.systemVersion, "9.3");
    EXPECT_EQ(profile.screenWidth, 1536);
    EXPECT_EQ(profile.screenHeight, 2048);
    EXPECT_EQ(profile.scale, 2.0);
    EXPECT_EQ(profile.maximumFramesPerSecond, 120);
    EXPECT_TRUE(profile.wideColorDisplay);
    EXPECT_EQ(profile.languages, (std::vector<std::string>{"zh-Hans-CN", "en"}));
    EXPECT_EQ(profile.memoryMB, 2000);
    EXPECT_EQ(profile.processorCount, 2);
    // The word cellular is stored as the number 1.
    EXPECT_EQ(profile.reachability, 1);
    EXPECT_TRUE(profile.metal);
    const std::vector<std::string> expected = {
        "ipad.txt:15: \"scale\" needs a number from 1 to 4",
        "ipad.txt:16: \"processors\" needs a count from 1 to 4096",
        "ipad.txt:17: \"display-gamut\" is srgb or p3",
        "ipad.txt:18: empty value for \"model\"",
        "ipad.txt:19: unknown key \"colour\"",
        "ipad.txt:20: expected \"key = value\"",
    };
    EXPECT_EQ(errors, expected);
    EXPECT_FALSE(defaults.model.empty()) << "the host's model by default";
    EXPECT_EQ(defaults.systemVersion, "11.4");
    EXPECT_EQ(defaults.maximumFramesPerSecond, 60);
}

TEST(DeviceProfile, LanguagesFromTheLocaleName)
{
    // The encoding after the dot and the modifier after the at sign are dropped, and the
    // underscore becomes a hyphen: sr_RS@latin gives sr-RS. The C and POSIX locales name no
    // language and give en, as does a null pointer.
    const std::pair<const char*, const char*> rows[] = {{"en_US.UTF-8", "en-US"}, {"pt_BR", "pt-BR"}, {"sr_RS@latin", "sr-RS"},
        {"C", "en"}, {"POSIX", "en"}, {"", "en"}, {nullptr, "en"}, {"de", "de"}};
    for (const auto& [locale, language] : rows)
        EXPECT_EQ(LanguageFromLocaleName(locale), language) << (locale ? locale : "(null)");
}
} // namespace
