// The per-canvas graphic sets and their descriptions.
#include "Managed/OndrelEngine/UI/Graphics/GraphicCanvasTable.h"

#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace OndrelEngine::UI
{
void GraphicCanvasTable::cctor()
{
    Statics& s = StaticsStorage();
    // One shared list stands for every canvas without graphics, so adding to it would make
    // graphics appear under all of them.
    s.emptyGraphicList = mr::New<GraphicList>();
    s.canvasIdentity = mr::New<ReferenceIdentityComparer<CanvasRef>>();
}

void GraphicCanvasTable::ctor()
{
    Base::ctor();
    // The table uses the shared comparer instead of the default one, so that comparer decides when
    // two canvas references are the same key.
    graphicsByCanvas = mr::New<Table>(mr::Ref<System::Collections::Generic::IEqualityComparer<CanvasRef>>(S().canvasIdentity.get()));
}

mr::Ref<GraphicCanvasTable> GraphicCanvasTable::get_Instance()
{
    Statics& s = S();
    // The instance is made on first use and without a lock, which relies on calls coming from one
    // thread.
    if (!s.instance.ObjectStart())
        s.instance = mr::New<GraphicCanvasTable>();
    return s.instance;
}

void GraphicCanvasTable::RegisterGraphic(CanvasRef canvas, mr::Ref<UiGraphic> graphic)
{
    if (IsNull(canvas))
        return;
    mr::Ref<Table> table = get_Instance()->graphicsByCanvas;
    mr::Ref<GraphicList> graphics;
    if (table->TryGetValue(canvas, graphics))
    {
        // Registering a graphic twice for the same canvas leaves a single entry.
        graphics->AddUnique(graphic);
        return;
    }
    graphics = mr::New<GraphicList>();
    graphics->Add(graphic);
    table->Add(canvas, graphics);
}

void GraphicCanvasTable::UnregisterGraphic(CanvasRef canvas, mr::Ref<UiGraphic> graphic)
{
    // Unlike RegisterGraphic, this tests only the reference and not IsNull, so the entry of a
    // canvas that is already destroyed can still be removed.
    if (canvas.ObjectStart() == nullptr)
        return;
    mr::Ref<Table> table = get_Instance()->graphicsByCanvas;
    mr::Ref<GraphicList> graphics;
    if (!table->TryGetValue(canvas, graphics))
        return;
    graphics->Remove(graphic);
    // Dropping the empty set releases the table's reference to the canvas. A later registration
    // creates a new list, so a caller should not hold on to the old one.
    if (graphics->get_Count() == 0)
        table->Remove(canvas);
}

// Returns the table's own list, not a copy, and never null: an unknown or null canvas gets the
// shared empty list. Callers may read it but must not change it.
mr::Ref<GraphicCanvasTable::GraphicList> GraphicCanvasTable::GetGraphicsForCanvas(CanvasRef canvas)
{
    mr::Ref<GraphicList> graphics;
    if (canvas.ObjectStart() != nullptr && get_Instance()->graphicsByCanvas->TryGetValue(canvas, graphics))
        return graphics;
    return S().emptyGraphicList;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::ReferenceIdentityComparer<T>, c)
{
    using C = OndrelEngine::UI::ReferenceIdentityComparer<T>;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ReferenceIdentityComparer`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::IEqualityComparer<T>>();
    MR_CTOR(c, ctor);
    // The casts choose each overload by its signature.
    c.template Method<static_cast<bool (C::*)(T, T)>(&C::Equals)>("Equals", mr::Public).Virtual();
    c.template Method<static_cast<int32_t (C::*)(T)>(&C::GetHashCode)>("GetHashCode", mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::GraphicCanvasTable, c)
{
    using OndrelEngine::UI::GraphicCanvasTable;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "GraphicCanvasTable").Sealed();
    MR_FIELD(c, graphicsByCanvas, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_STATIC_FIELD(c, emptyGraphicList, mr::Private);
    MR_STATIC_FIELD(c, canvasIdentity, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Instance);
    MR_STATIC_METHOD(c, RegisterGraphic, mr::Public);
    MR_STATIC_METHOD(c, UnregisterGraphic, mr::Public);
    MR_STATIC_METHOD(c, GetGraphicsForCanvas, mr::Public);
}
