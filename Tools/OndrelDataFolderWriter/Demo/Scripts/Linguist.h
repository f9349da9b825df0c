// The demo's localised label: at its awake it makes the game's text table over a text resource
// and chooses the first language, so that the LocalizeOnStart of its label shows the label's key
// in that language (Arabic, shaped for display); at its first update it reports the label's
// characters, and at `switchAfter` updates it switches to the second language and reports them
// again. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Linguist : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Linguist, OndrelEngine::MonoBehaviour)
public:
    mr::String tableName;      // the text resource the table reads
    mr::String firstLanguage;  // chosen at the awake
    mr::String secondLanguage; // chosen at update switchAfter
    int32_t switchAfter;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;

    void ctor() { Base::ctor(); }
    void Awake();
    void Update();
    void Report();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
