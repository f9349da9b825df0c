/*
 * Loads a prefab copy by resource path and logs the result from both sides. Porter reports on the
 * copy it received; Stowaway, a component on the prefab, reports for itself when the engine starts
 * it, so neither class calls the other.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Porter.h"

#include <string>

#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
void PorterLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Porter::Start()
{
    mr::Ref<OndrelEngine::GameObject> copy = GameUtil::LoadGameObject(resourcePath, true);
    // The engine's object test rather than a plain null check; on failure the path is logged and
    // nothing else is touched.
    if (!OndrelEngine::Object::op_Implicit(copy))
    {
        PorterLog("Porter: nothing to unpack at " + resourcePath.ToUtf8());
        return;
    }
    // Asks PersistentObjects whether the copy is kept, so the log shows the outcome of the `true`
    // passed above.
    PorterLog("Porter: unpacked " + copy->get_name().ToUtf8() + " from " + resourcePath.ToUtf8() + ", kept across scenes: " +
        (PersistentObjects::IsKept(copy) ? "yes" : "no") + ", at " + ObjectUtil::GetHierarchyPath(copy->get_transform()).ToUtf8());
}

void Stowaway::Start()
{
    // A null note prints as empty quotes.
    PorterLog("Stowaway: aboard " + get_gameObject()->get_name().ToUtf8() + " with the note \"" + (note ? note.ToUtf8() : std::string()) + "\"");
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Porter, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Porter");
    MR_FIELD(c, resourcePath, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Brelloq::Demo::Stowaway, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Stowaway");
    MR_FIELD(c, note, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}
