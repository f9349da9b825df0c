/*
 * Keeps a scene's root transforms, its managers and its lifetime. Root membership lives in two
 * places that must agree: the record's own list, and one map shared by all records that leads from
 * a transform to its scene and list position. Adding, removing, splicing and detaching therefore
 * update both, while lookup by transform reads the map alone. Managers are held as instance ids,
 * not pointers: they are found or created first, then installed in the global manager table, and
 * each access resolves the id afresh.
 */
#include "Runtime/SceneManager/SceneRecord.h"

#include <cstring>
#include <unordered_map>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace SceneRecordDetail
{
// Which scene's root list holds a transform, and where: the link the transform itself does not
// carry. Main thread.
struct RootLink
{
    SceneRecord* scene;
    // Lets a root be erased without searching the list; it stays valid until this element itself
    // is erased.
    std::list<Transform*>::iterator position;
};
std::unordered_map<const Transform*, RootLink>& RootLinks()
{
    static std::unordered_map<const Transform*, RootLink> links;
    return links;
}
} // namespace SceneRecordDetail

// The dot is searched for only after the last slash, so dots in folder names do not count:
// "a.b/Cave.v2.unity" gives "Cave.v2", and "a.b/Cave" gives "Cave".
core::string SceneNameFromPath(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* start = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(start, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - start) : std::strlen(start);
    return core::string(start, length, kMemString);
}

SceneRecord::SceneRecord(MemLabelId label, int32_t handle, const core::string& path, const core::string& sharedAssetsName,
    const uint8_t identifier[16], int32_t buildIndex)
    : m_Label(label), m_Handle(handle), m_Path(path.c_str(), path.size(), kMemString), m_Name(SceneNameFromPath(path)),
      m_SharedAssetsName(sharedAssetsName.c_str(), sharedAssetsName.size(), kMemString), m_BuildIndex(buildIndex)
{
    if (identifier != nullptr)
        std::memcpy(m_Identifier, identifier, sizeof(m_Identifier));
}

SceneRecord::~SceneRecord()
{
    DetachAllRoots();
}

void SceneRecord::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference;
    // the acquire-release order makes other threads' earlier releases and writes visible before
    // the delete.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied out first because the member dies with the record.
        const MemLabelId label = m_Label;
        ONDREL_DELETE(this, label);
    }
}

Object* SceneRecord::GetLevelManager(int index) const
{
    const int32_t id = GetLevelManagerID(index);
    return id != 0 ? PPtr<Object>(id).Dereference() : nullptr;
}

void SceneRecord::FindOrCreateLevelManagers(const LoadIntegrationQueues* queues)
{
    // Only the ids are forgotten here; managers from an earlier call are not destroyed.
    for (int32_t& id : m_LevelManagers)
        id = 0;
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeRecord* type = GetManagerType(kFirstLevelManagerIndex + i);
        if (type == nullptr || queues == nullptr)
            continue;
        for (const LoadIntegrationQueues::Item& item : queues->GetQueue(0))
        {
            if (item.object == nullptr || item.object->GetType() != type)
                continue;
            // The first object of a type wins the slot; a later one is logged and ignored.
            if (GetLevelManager(i) != nullptr)
            {
                ErrorString(Format("Multiple managers are loaded of type: %s", type->className));
                continue;
            }
            if (item.object->IsDerivedFrom(&ClassType::LevelGameManager))
                m_LevelManagers[i] = item.instanceID;
        }
    }
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        const TypeRecord* type = GetManagerType(kFirstLevelManagerIndex + i);
        if (type == nullptr || m_LevelManagers[i] != 0)
            continue;
        Object* manager = Object::Produce(type, type, 0, kMemManager, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AfterLoad(0);
        manager->SetName(type->className);
        m_LevelManagers[i] = manager->GetInstanceID();
    }
}

void SceneRecord::InstallLevelManagers()
{
    for (int i = 0; i < kLevelManagerCount; ++i)
    {
        Object* object = GetLevelManager(i);
        // An empty slot leaves the current table entry as it was.
        if (object != nullptr && object->IsDerivedFrom(&ClassType::GameManager))
            SetGameManager(kFirstLevelManagerIndex + i, static_cast<GameManager*>(object));
    }
}

void SceneRecord::DestroyLevelManagers()
{
    for (int32_t& id : m_LevelManagers)
    {
        // Resolving the id skips a manager that is already gone, and zeroing it makes a second
        // call do nothing.
        if (Object* manager = id != 0 ? PPtr<Object>(id).Dereference() : nullptr)
            DestroyObjectHighLevel(manager);
        id = 0;
    }
}

void SceneRecord::AddRoot(Transform& transform)
{
    auto& links = SceneRecordDetail::RootLinks();
    // A transform is a root of at most one scene: if any scene already lists it, nothing moves and
    // no callback fires.
    if (links.find(&transform) != links.end())
        return;
    m_Roots.push_front(&transform);
    links.emplace(&transform, SceneRecordDetail::RootLink{this, m_Roots.begin()});
    // Fires after list and map are both updated, so a callback can already look up the new root's
    // scene.
    if (GameObject* gameObject = transform.GetGameObject())
        EngineCallbackLists::Get().rootAdded.Invoke(gameObject);
}

void SceneRecord::RemoveRoot(Transform& transform)
{
    auto& links = SceneRecordDetail::RootLinks();
    auto found = links.find(&transform);
    if (found == links.end() || found->second.scene != this)
        return;
    // The list goes first, as the position is read from the map entry erased next.
    m_Roots.erase(found->second.position);
    links.erase(found);
}

void SceneRecord::DetachAllRoots()
{
    auto& links = SceneRecordDetail::RootLinks();
    for (Transform* root : m_Roots)
        links.erase(root);
    m_Roots.clear();
}

void SceneRecord::SpliceRootsFrom(SceneRecord& source)
{
    if (&source == this)
        return;
    auto& links = SceneRecordDetail::RootLinks();
    // Relinked before the splice, which empties the source list: [A, B] taking [C, D] ends as [A,
    // B, C, D].
    for (Transform* root : source.m_Roots)
        links[root].scene = this;
    // Iterators stay valid across a splice, so the links keep their positions.
    m_Roots.splice(m_Roots.end(), source.m_Roots);
}

SceneRecord* SceneRecord::GetSceneOfRoot(const Transform& transform)
{
    auto& links = SceneRecordDetail::RootLinks();
    auto found = links.find(&transform);
    return found != links.end() ? found->second.scene : nullptr;
}

void SceneRecord::UnlinkRoot(Transform& transform)
{
    if (SceneRecord* scene = GetSceneOfRoot(transform))
        scene->RemoveRoot(transform);
}
