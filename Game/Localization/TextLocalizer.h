// TextLocalizer: puts localised texts into the UI text graphics of a hierarchy. A text written as
// a key between the key markers ("{menu.title}") is replaced by its translation and the key kept
// in a LocalizedTextKey beside it, so that later passes (a language change) find it again. Main
// thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
namespace TextLocalizerText
{
inline constexpr char16_t kKeyPrefix = u'{';
inline constexpr char16_t kKeySuffix = u'}';
} // namespace TextLocalizerText

class TextLocalizer : public mr::Object
{
    MR_CLASS(TextLocalizer, mr::Object)
public:
    // The text graphics of root itself, then, with includeChildren, those of root and its
    // children (root's own twice), each given the text of its key; then the canvases rebuild.
    static void LocalizeAll(mr::Ref<OndrelEngine::GameObject> root, bool includeChildren, bool includeInactive);
    // Every LocalizeOnStart in the loaded scenes localises its object again.
    static void LocalizeEverything();
};
} // namespace Brelloq
