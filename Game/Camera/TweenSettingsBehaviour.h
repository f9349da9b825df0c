// TweenSettings and TweenSettingsBehaviour: per-object tween parameters (an ease kind and two
// floats, which a tween reads as its rate and, for a float tween, its end value) as a plain record
// and as a component that a target or a stepper carries. Here the least the tweens need: the
// fields, Configure and ToSettings. TweenSettingsData holds the same three values for the game's data.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class TweenSettings : public mr::Object
{
    MR_CLASS(TweenSettings, mr::Object)
public:
    int32_t kind;
    float valueA;
    float valueB;

    void ctor()
    {
        Base::ctor();
        kind = 2;
        valueA = 1.0f;
        valueB = 15.0f;
    }
};

class TweenSettingsBehaviour : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TweenSettingsBehaviour, OndrelEngine::MonoBehaviour)
public:
    int32_t kind;
    float valueA;
    float valueB;

    void ctor()
    {
        kind = 2;
        valueA = 1.0f;
        valueB = 15.0f;
        Base::ctor();
    }
    void Configure(int32_t settingsKind, float settingsValueA)
    {
        kind = settingsKind;
        valueA = settingsValueA;
    }
    // A new record with this behaviour's three values.
    mr::Ref<TweenSettings> ToSettings();
};

// TweenSettingsData: the tween settings' three values as a component of their own, read by the
// game's data; no behaviour.
class TweenSettingsData : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TweenSettingsData, OndrelEngine::MonoBehaviour)
public:
    int32_t kind;
    float valueA;
    float valueB;

    void ctor()
    {
        kind = 2;
        valueA = 1.0f;
        valueB = 15.0f;
        Base::ctor();
    }
};
} // namespace Brelloq
