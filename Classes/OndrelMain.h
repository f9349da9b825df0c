// The shell's entry: main's fixed sequence of steps up to UIApplicationMain, and the launcher
// that reads the Linux stand-in's own options before it. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

class EngineEntryPoints;

/// main's steps: start-up clock, autorelease pool, shell set-up, runtime with the command line,
/// module registration, the registration line on the system log, features, SIGPIPE ignored,
/// UIApplicationMain with "OndrelAppController". Answers 0.
int OndrelMain(int argc, char** argv);

/// An option of the launcher ("--name" or "--name VALUE"), removed before main's steps.
struct LauncherOption
{
    std::string name;      // with the leading "--"
    std::string valueName; // empty for an option without a value
    std::string help;
    /// Takes the value (empty without one); false, with the reason, for a bad value.
    std::function<bool(const std::string& value, std::string& error)> apply;
};
/// Adds an option (other subsystems add theirs); a later one under the same name replaces it.
void RegisterLauncherOption(const LauncherOption& option);

/// The program's own launch (not the tests' in-process ones): with an engine and no --bundle the
/// bundle is the program's folder when it holds "Data", else the demo the build writes into
/// "<program folder>/../Demo"; neither there, or a --bundle without "Data", is one line on
/// standard error and status 1.
void SetLauncherFindsDefaultBundle(bool find);

/// The launcher's reading of its own options: each applied as it is read, the other arguments
/// collected for the engine (the program name first). False, with the problem to print before the
/// usage, for an unknown option, a missing or bad value, options that exclude each other or a
/// bundle folder that does not exist. Acts on nothing else (folders, files, the display).
bool ReadLauncherOptions(int argc, char** argv, std::vector<char*>& engineArguments, std::string& problem);

/// brelloq [--bundle DIR] [--headless | --window] [--frames N] [--benchmark] [--events FILE]
///         [--device FILE] [--home DIR] [engine options...]
/// Unknown "--" options and a missing bundle folder print the usage on standard error and answer
/// 2 before any step runs; the bundle reaches the engine as an absolute path. `engine` null: the
/// shell runs without an engine (see AbsentEngine.h).
int OndrelLauncherMain(int argc, char** argv, EngineEntryPoints* engine);
