// AppServiceRoot: the entry point of the application's analytics services. Here the least its first
// caller needs: the two service texts the configuration hands over (the game key and the secret),
// kept for the sender. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class AppServiceRoot : public mr::Object
{
    MR_CLASS(AppServiceRoot, mr::Object)
public:
    struct Statics
    {
        mr::String gameKey;
        mr::String secretKey;
    };
    MR_STATICS(Statics)
public:
    static void SetKeys(mr::String gameKey, mr::String secretKey)
    {
        S().gameKey = gameKey;
        S().secretKey = secretKey;
    }
    static mr::String get_GameKey() { return S().gameKey; }
    static mr::String get_SecretKey() { return S().secretKey; }
};
} // namespace Brelloq
