// The demo's switchboard: at its start it gives the event callback relay beside it one entry for
// clicks, delivers a click and a submit to its object through the UI event dispatch and reports
// which entries ran; it then has the control factory build a drop-down list and a scroll view,
// reports what they hold and destroys them. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Switchboard : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Switchboard, OndrelEngine::MonoBehaviour)
public:
    int32_t m_Heard;

    void ctor() { Base::ctor(); }
    void Start();
};
} // namespace Brelloq::Demo
