// The demo's scribe: from its `showAfter`-th update on (after the frames the pictures of the scene
// are checked at) it shows the overlay's entry field, a stored inactive object, and reports each
// text the field submits with the value changes it heard while editing. The field takes its text
// from the shell's on-screen keyboard, which the end-to-end test types into. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Scribe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Scribe, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::GameObject> entry; // the field's object
    int32_t showAfter;                       // the update that shows it

    void ctor() { Base::ctor(); }
    void Update();
    void Changed(mr::String value);
    void Submitted(mr::String value);
    int32_t m_Updates;
    int32_t m_Changes; // since the last submission
};
} // namespace Brelloq::Demo
