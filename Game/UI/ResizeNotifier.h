// ResizeNotifier: raises Resized whenever its object's rectangle changes size; a font-size group
// adds one to each member label to refit when a label is resized. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class ResizeNotifier : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ResizeNotifier, OndrelEngine::MonoBehaviour)
public:
    mr::Event<System::Action<>> resized;

    void ctor() { Base::ctor(); }
    void add_Resized(mr::Ref<System::Action<>> handler) { resized.Add(handler); }
    void remove_Resized(mr::Ref<System::Action<>> handler) { resized.Remove(handler); }
    void OnRectTransformDimensionsChange() { resized.Invoke(); }
};
} // namespace Brelloq
