// The demo's resources: the Porter unpacks a copy of a prefab from the data folder's resources
// (GameUtil.LoadGameObject, kept across scene loads) and reports where it stands; the prefab's
// Stowaway reports that it came aboard with its stored note. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Porter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Porter, OndrelEngine::MonoBehaviour)
public:
    mr::String resourcePath;

    void ctor() { Base::ctor(); }
    void Start();
};

class Stowaway : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Stowaway, OndrelEngine::MonoBehaviour)
public:
    mr::String note;

    void ctor() { Base::ctor(); }
    void Start();
};
} // namespace Brelloq::Demo
