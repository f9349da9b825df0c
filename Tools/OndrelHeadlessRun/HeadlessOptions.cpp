/*
 * Turns the argument list into a HeadlessOptions and supplies the matching help text.
 * ParseHeadlessOptions walks the arguments once, each option consuming its own values, and numbers
 * pass through ParseBoundedNumber, which words the range and format errors. Rules that involve
 * several options are checked only after the walk, so the order of options does not matter. The
 * first problem found ends parsing with one message, and options read before it stay written in
 * the result.
 */
#include "Tools/OndrelHeadlessRun/HeadlessOptions.h"

#include <charconv>

namespace
{
// A whole number from `first` to `last`, or the reason it is not one.
bool ParseBoundedNumber(const std::string& option, const std::string& text, int64_t first, int64_t last, int64_t& value, std::string& error)
{
    // Parsed into a local, so the caller's value keeps its default when the text is rejected.
    int64_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character it cannot use: for "12x" it reports success with the
    // pointer at "x", so only a pointer at the end proves that the whole text was a number. It
    // also accepts no leading space or plus sign.
    const bool whole = !text.empty() && result.ptr == text.data() + text.size();
    // Two cases share this message: a number too large for int64_t, and one that fits but lies
    // outside the bounds. For "--fps 0" the text is whole and 0 is below 1, so it is out of range,
    // while "12x" falls through to the next test.
    if (result.ec == std::errc::result_out_of_range || (whole && result.ec == std::errc() && (parsed < first || parsed > last)))
    {
        error = option + ": " + text + " is out of range (" + std::to_string(first) + " to " + std::to_string(last) + ")";
        return false;
    }
    // Reached by empty text, text that does not start with a number, and a number with something
    // after it.
    if (result.ec != std::errc() || !whole)
    {
        error = option + ": \"" + text + "\" is not a whole number";
        return false;
    }
    value = parsed;
    return true;
}
} // namespace

bool ParseHeadlessOptions(const std::vector<std::string>& arguments, HeadlessOptions& options, std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        // Bound once per pass, so it still names the option in error messages after ++i has moved
        // on to the values.
        const std::string& argument = arguments[i];
        // The option's values: the next `count` arguments.
        auto values = [&](size_t count, const char* what) {
            // With three arguments and i at 1, one value fits (2 < 3) but two do not (3 < 3
            // fails). Only the count is checked: "--bundle --trace" takes "--trace" as the folder.
            if (i + count < arguments.size())
                return true;
            error = argument + " needs " + what;
            return false;
        };
        if (argument == "--bundle")
        {
            if (!values(1, "a value"))
                return false;
            // An empty folder is accepted here and rejected after the loop, with the same message
            // as a missing option.
            options.bundle = arguments[++i];
        }
        else if (argument == "--frames")
        {
            // The || matters: ++i is evaluated only once values() has confirmed that there is an
            // argument to step to.
            if (!values(1, "a value") || !ParseBoundedNumber(argument, arguments[++i], 0, kMaxHeadlessFrames, options.frames, error))
                return false;
        }
        else if (argument == "--fps")
        {
            if (!values(1, "a value") ||
                !ParseBoundedNumber(argument, arguments[++i], kMinHeadlessFramesPerSecond, kMaxHeadlessFramesPerSecond, options.framesPerSecond, error))
                return false;
            // The rate defaults to 60, so the number alone cannot tell "--fps 60" from no option;
            // the conflict check with --realtime needs this flag.
            options.framesPerSecondGiven = true;
        }
        else if (argument == "--frame-dump")
        {
            // Both values are confirmed before either is read; the first ++i then takes the
            // interval and the one below takes the folder.
            if (!values(2, "two values (N DIR)") ||
                !ParseBoundedNumber(argument, arguments[++i], 1, kMaxHeadlessFrameDumpInterval, options.frameDumpEvery, error))
                return false;
            options.frameDumpFolder = arguments[++i];
            if (options.frameDumpFolder.empty())
            {
                error = "--frame-dump needs a folder";
                return false;
            }
        }
        else if (argument == "--device")
        {
            if (!values(1, "a value"))
                return false;
            // Empty text is let through, since an empty profile means the default one.
            options.deviceProfile = arguments[++i];
        }
        else if (argument == "--cloud")
        {
            if (!values(1, "a value"))
                return false;
            options.cloudFolder = arguments[++i];
            if (options.cloudFolder.empty())
            {
                error = "--cloud needs a folder";
                return false;
            }
        }
        else if (argument == "--events" || argument == "--print-camera" || argument == "--scene" || argument == "--home" ||
            argument == "--audio-capture")
        {
            if (!values(1, "a value"))
                return false;
            // One branch serves five options that each take a non-empty text. Home is the fallback
            // of this chain, so an option added to the condition above but not here would silently
            // overwrite the home folder.
            std::string& target = argument == "--events"     ? options.eventsFile
                : argument == "--print-camera"                ? options.printCamera
                : argument == "--scene"                       ? options.scene
                : argument == "--audio-capture"               ? options.audioCapture
                                                              : options.home;
            target = arguments[++i];
            if (target.empty())
            {
                // The fallback of this chain is the camera's message, not the home folder's, so a
                // new option needs an entry here as well.
                error = argument + (argument == "--events" || argument == "--audio-capture" ? " needs a file"
                                       : argument == "--home" ? " needs a folder"
                                       : argument == "--scene" ? " needs a scene's name"
                                                               : " needs a camera's object name");
                return false;
            }
        }
        else if (argument == "--realtime")
            options.realtime = true;
        else if (argument == "--print-scene")
            options.printScene = true;
        else if (argument == "--trace")
            options.trace = true;
        else if (argument == "--help")
            options.help = true;
        else if (argument.rfind("--", 0) == 0)
        {
            // Reached only after every known name has failed to match. A single dash, as in
            // "-batchmode", does not match the prefix and goes to the engine's list, as do plain
            // words, in the order given.
            error = "unknown option " + argument;
            return false;
        }
        else
            options.engineArguments.push_back(argument);
    }
    // Help skips the checks below, so "--help" works without a bundle. The loop has already
    // finished, though, so an unknown option or bad value beside it still fails.
    if (options.help)
        return true;
    // Testing this inside the loop would catch only one order of the two options.
    if (options.realtime && options.framesPerSecondGiven)
    {
        error = "--fps and --realtime exclude each other";
        return false;
    }
    // The capture is mixed as far as the virtual clock has come, and --realtime replaces that
    // clock with the wall clock.
    if (options.realtime && !options.audioCapture.empty())
    {
        error = "--audio-capture and --realtime exclude each other";
        return false;
    }
    // Covers both a --bundle that was never given and one given as empty text.
    if (options.bundle.empty())
    {
        error = "--bundle is required";
        return false;
    }
    return true;
}

std::string HeadlessUsage()
{
    // The limits come from the constants the parser checks against, so they cannot drift apart.
    // The defaults 600 and 60 are plain text here and must be changed together with the initial
    // values in HeadlessOptions.
    return "usage: OndrelHeadlessRun --bundle DIR [--frames N] [--fps N | --realtime] [--frame-dump N DIR] [--device FILE]\n"
           "                         [--scene NAME] [--home DIR] [--cloud DIR] [--events FILE] [--print-camera NAME]\n"
           "                         [--print-scene] [--audio-capture FILE] [--trace]\n"
           "                         [engine options...]\n"
           "  --bundle DIR        the player bundle (the folder holding \"Data\")\n"
           "  --frames N          frames to run, 0 to " +
        std::to_string(kMaxHeadlessFrames) +
        " (600 when not given)\n"
        "  --fps N             the virtual display's refresh rate, " +
        std::to_string(kMinHeadlessFramesPerSecond) + " to " + std::to_string(kMaxHeadlessFramesPerSecond) +
        " (60): every frame advances the game clock by 1/N s\n"
        "  --realtime          the game clock follows the wall clock instead\n"
        "  --frame-dump N DIR  writes every Nth presented frame into DIR as a PNG (the folder is made)\n"
        "  --device FILE       the device profile (\"key = value\" lines, as the shell reads them): the screen's size\n"
        "  --scene NAME        starts the named scene of the data folder (its name, as \"Game\", or its path) instead\n"
        "                      of the first\n"
        "  --home DIR          the folder of the player's documents, library (preferences, saved progress) and\n"
        "                      caches folders, made when missing; runs that name one folder share what they store\n"
        "                      (by default the user's home folder's)\n"
        "  --cloud DIR         the folder of the simulated cloud key-value accounts (shared by simulated devices);\n"
        "                      by default one in the user's library folder\n"
        "  --events FILE       scripted touches and keys, as the shell reads them: \"frame N touch ID PHASE X Y\",\n"
        "                      \"frame N drag ID X0 Y0 X1 Y1 FRAMES\" (window points; after the N-th frame), \"frame N key\n"
        "                      escape\" (the back key, held for one frame), the on-screen keyboard's \"frame N type TEXT\",\n"
        "                      \"paste TEXT\" and \"key return|done|cancel|backspace\", or \"t SECONDS ...\"\n"
        "  --print-camera NAME prints the named camera's size and position after every frame\n"
        "  --print-scene       prints the first scene's objects after the first frame and the game time after the last\n"
        "  --audio-capture FILE mixes the run's audio offline, as far as the virtual clock has come after each frame,\n"
        "                      and writes it to FILE (a 32-bit float WAV file) instead of the no-sound output\n"
        "  --trace             prints each start-up and shutdown step a listener can see\n"
        "  --help              prints this and exits\n"
        "Other arguments (for example -batchmode or -nographics) go to the engine's command line.\n";
}
