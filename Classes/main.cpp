// brelloq: the application shell around the engine that the player registered, if any.
#include "Classes/OndrelMain.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

int main(int argc, char** argv)
{
    return OndrelLauncherMain(argc, argv, GetRegisteredEngineEntryPoints());
}
