// SceneEntry: one level of the game and the scene flow around it. Here the least its first readers
// need: the class-wide flag that a scene load is under way, which silences the behaviours' effects
// and the sound cues while it is set. The loads that set it come with the scene flow. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class SceneEntry : public mr::Object
{
    MR_CLASS(SceneEntry, mr::Object)
public:
    struct Statics
    {
        bool isLoading;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    static bool get_IsLoading() { return S().isLoading; }
    static void set_IsLoading(bool loading) { S().isLoading = loading; }
};
} // namespace Brelloq
