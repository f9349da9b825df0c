// OndrelEngine.UI.GraphicCanvasTable: for every canvas, the graphics that currently draw into it.
// Graphics enter when enabled or re-parented and leave when disabled or about to be re-parented;
// the canvas graphic raycaster reads a canvas's set instead of searching the hierarchy. Canvases
// are keyed by reference identity: a canvas destroyed on its own keeps its own entry (its
// graphics still unregister from it) and never shares one with another destroyed canvas.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/IndexedUniqueList.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace OndrelEngine::UI
{
class UiGraphic;

// Equality and hash by reference, whatever the objects' own equality says.
template <class T>
class ReferenceIdentityComparer : public mr::Object, public System::Collections::Generic::IEqualityComparer<T>
{
    MR_CLASS(ReferenceIdentityComparer, mr::Object)
public:
    void ctor() { Base::ctor(); }
    bool Equals(T x, T y) override { return x.ObjectStart() == y.ObjectStart(); }
    int32_t GetHashCode(T value) override { return value.ObjectStart() != nullptr ? value.ObjectStart()->mr::Object::GetHashCode() : 0; }
    using mr::Object::Equals;
    using mr::Object::GetHashCode;
};

class GraphicCanvasTable : public mr::Object
{
    MR_CLASS(GraphicCanvasTable, mr::Object)
public:
    using CanvasRef = mr::Ref<Canvas>;
    using GraphicList = IndexedUniqueList<mr::Ref<UiGraphic>>;
    using Table = System::Collections::Generic::Dictionary<CanvasRef, mr::Ref<GraphicList>>;

    mr::Ref<Table> graphicsByCanvas;

    struct Statics
    {
        mr::Ref<GraphicCanvasTable> instance;
        mr::Ref<GraphicList> emptyGraphicList;
        mr::Ref<ReferenceIdentityComparer<CanvasRef>> canvasIdentity;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();
    static mr::Ref<GraphicCanvasTable> get_Instance();
    // A missing canvas is ignored.
    static void RegisterGraphic(CanvasRef canvas, mr::Ref<UiGraphic> graphic);
    // Only a plain null reference is ignored: a destroyed canvas still gives its set up.
    static void UnregisterGraphic(CanvasRef canvas, mr::Ref<UiGraphic> graphic);
    // The canvas's own set (not a copy), or the shared empty list; read it, never change it.
    static mr::Ref<GraphicList> GetGraphicsForCanvas(CanvasRef canvas);
};
} // namespace OndrelEngine::UI
