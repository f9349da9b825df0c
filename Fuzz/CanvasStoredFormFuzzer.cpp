// Reads arbitrary bytes as the stored form of a canvas or a canvas group (the first byte chooses,
// the second is the class-transfer layout's flags byte), through the plain binary reader or the
// checked reader, then puts the component on an active game object with a rect transform below a
// canvas, repairs and loads it, runs two canvas updates and an overlay draw on the null path, and
// destroys everything: any render mode, NaN distances and sizes, any target display and alpha
// give a defined result.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/ClassTransferFuzzRead.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
GameObject* MakeObject(const char* name, GameObject* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    Transform* t = static_cast<Transform*>(Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(t);
    if (parent != nullptr)
        t->SetParent(parent->QueryTransform());
    return go;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        if (UI::CanvasManager* manager = UI::GetCanvasManager())
            manager->SetWillRenderCanvases(nullptr);
        return true;
    }();
    (void)s_Started;
    if (size < 2)
        return 0;
    const bool group = (data[0] & 1) != 0;
    const TypeRecord* type = group ? &ClassType::CanvasGroup : &ClassType::Canvas;
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    classtransferfuzz::ReadObject(*object, data + 2, size - 2, data[1]);
    object->CheckConsistency();

    GameObject* root = MakeObject("root", nullptr);
    GameObject* holder = MakeObject("holder", root);
    root->AddComponentInternal(static_cast<Component*>(Object::Produce(&ClassType::Canvas, &ClassType::Canvas, 0, kMemBaseObject, kCreateObjectDefault)));
    root->Activate();
    holder->AddComponentInternal(static_cast<Component*>(object));
    object->AfterLoad((data[0] >> 1) & 31);
    object->CheckConsistency();
    if (UI::CanvasManager* manager = UI::GetCanvasManager())
    {
        manager->UpdateRectTransforms();
        manager->UpdateCanvases();
        manager->UpdateCanvases();
        manager->RenderOverlays(0);
    }
    classtransferfuzz::WriteBack(*object);
    DestroyObjectHighLevel(root, true);
    return 0;
}
