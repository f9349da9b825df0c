// brelloq: the application shell around the engine that the player registered, if any.
#include "Classes/ApplicationShell.h"
#include "Classes/CrashReporter.h"
#include "Classes/OndrelMain.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

int main(int argc, char** argv)
{
    SetCrashReporterSetupHook(&SetUpCrashReporter);
    SetLauncherFindsDefaultBundle(true);
    return OndrelLauncherMain(argc, argv, GetRegisteredEngineEntryPoints());
}
