// Small scene classes that hold no behaviour of their own: their data is read elsewhere or not at
// all, but scene data names them, so they exist with their stored shape. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Behaviours/PlainBehaviourBase.h"

namespace Brelloq
{
// A plain scene behaviour without fields.
class SceneMarker : public PlainBehaviourBase
{
    MR_CLASS(SceneMarker, PlainBehaviourBase)
public:
    void ctor() { Base::ctor(); }
};

// A plain behaviour without fields that panels carry.
class PanelMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PanelMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

// A step behaviour without fields; its one operation hands its argument back.
class PassThroughStep : public GameBehaviourBase
{
    MR_CLASS(PassThroughStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<mr::Object> PassThrough(mr::Ref<mr::Object> argument) { return argument; }
};

// Two plain objects without fields.
class SceneTag : public mr::Object
{
    MR_CLASS(SceneTag, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class SceneNote : public mr::Object
{
    MR_CLASS(SceneNote, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

// A behaviour with a switch (on by default) and a list of objects (empty).
class SceneObjectList : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SceneObjectList, OndrelEngine::MonoBehaviour)
public:
    using ObjectList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Object>>;
    bool enabledByDefault;
    mr::Ref<ObjectList> entries;
    void ctor()
    {
        enabledByDefault = true;
        entries = mr::New<ObjectList>();
        Base::ctor();
    }
};

// A behaviour on the generic behaviour base without fields.
class SceneBehaviourMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SceneBehaviourMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

// An object reference and a number given together.
class ObjectNumber : public mr::Object
{
    MR_CLASS(ObjectNumber, mr::Object)
public:
    mr::Ref<mr::Object> target;
    int32_t number;
    void ctor(mr::Ref<mr::Object> objectReference, int32_t value)
    {
        Base::ctor();
        target = objectReference;
        number = value;
    }
};
} // namespace Brelloq
