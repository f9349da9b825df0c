// The game scene's content panel: a screen controller whose label shows one key of the game's
// text table. When the scene set-up prepares its screen it makes the table over a text resource
// in its language; at its next update it opens its screen, and each time the screen is shown it
// puts the key's text into the label and reports it. Main thread.
#pragma once

#include "Game/UI/ScreenPanel.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Placard : public Brelloq::ScreenPanel<Placard>
{
    MR_CLASS(Placard, Brelloq::ScreenPanel<Placard>)
public:
    mr::String tableName; // the text resource the table reads
    mr::String language;
    mr::String key;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;

    void ctor() { Base::ctor(); }
    void OnStarted() override;
    void SetShown(bool shown) override;
    void Update();
    bool m_Prepared;
    bool m_Opened;
};
} // namespace Brelloq::Demo
