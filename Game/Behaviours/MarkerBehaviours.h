// Markers and holders: behaviours a scene carries only so that code can find their objects by
// type (a tag, an anchor, a text to show there), the empty root behaviour, and three plain objects
// without behaviour (a type argument of generic code, an empty holder and a flag holder). Main
// thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class TagMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TagMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

class AnchorMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AnchorMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

class TextMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TextMarker, OndrelEngine::MonoBehaviour)
public:
    mr::String text; // "" until scene data sets it

    void ctor()
    {
        text = mr::String::Empty();
        Base::ctor();
    }
};

// A behaviour without members at the root of a chain of behaviour bases.
class BehaviourRoot : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(BehaviourRoot, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

// A type argument of the game's generic code.
class PlainMarker : public mr::Object
{
    MR_CLASS(PlainMarker, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class EmptyHolder : public mr::Object
{
    MR_CLASS(EmptyHolder, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class FlagHolder : public mr::Object
{
    MR_CLASS(FlagHolder, mr::Object)
public:
    bool flag;

    void ctor()
    {
        flag = true;
        Base::ctor();
    }
};
} // namespace Brelloq
