// StyleSettings: a component of style values (text sizes, colours, margins), with a class-wide
// collection of them. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
// Holds plain values without range checks; they have no effect until other code reads them. A new
// value field needs a default in ctor() and an MR_FIELD line in the description.
class StyleSettings : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(StyleSettings, OndrelEngine::MonoBehaviour)
public:
    using StyleList = System::Collections::Generic::List<mr::Ref<StyleSettings>>;

    bool showShadow;
    bool showOutline;
    float shadowAlpha;
    float outlineWidth;
    int32_t fontSize;
    int32_t lineSpacing;
    int32_t smallFontSize;
    float padding;
    // The channels run from 0 to 1 with alpha last; the default is opaque black.
    OndrelEngine::Color textColour;
    bool wrapText;
    bool richText;
    bool bestFit;
    OndrelEngine::Color backgroundColour;
    OndrelEngine::Color highlightColour;
    OndrelEngine::Vector4 margins;
    bool animate;
    int32_t maxLines;

    struct Statics
    {
        // Null until cctor() has run. The entries are references, so an entry stays until it is
        // removed.
        mr::Ref<StyleList> all;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    // Gives each value field its default and calls the base constructor last.
    void ctor();
};
} // namespace Brelloq
