// The demo's online-services probe: the game's services as the start-up left them (the cloud-sync
// controller's services backend over the Game Center provider). After `actAfter` updates it says
// whether the player is signed in, who it is, whether the harbour achievement is unlocked and the
// best score the saved progress holds; signed in, it unlocks the achievement through the
// controller's backend, reports `score` to the `leaderboard`, keeps the score in the saved
// progress and synchronises the cloud save, saying what each answered; signed out, it says what
// the achievement and the board answer. `actAfter` + 30 updates later it says the achievement's
// state again. Main thread.
#pragma once

#include "Game/Save/SavedValues.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Laureate : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Laureate, OndrelEngine::MonoBehaviour)
public:
    int32_t actAfter;         // the update that reports and saves
    mr::String leaderboard;   // the board the score goes to
    int32_t score;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    int32_t m_Updates;
    mr::Ref<Brelloq::SavedInt> m_Best; // made once signed in, so a signed-out run saves nothing new
};
} // namespace Brelloq::Demo
