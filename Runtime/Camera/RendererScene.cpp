#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
RendererScene* g_RendererScene = nullptr;
} // namespace

RendererScene* GetRendererScene()
{
    return g_RendererScene;
}

RendererScene* SetRendererScene(RendererScene* scene)
{
    RendererScene* previous = g_RendererScene;
    g_RendererScene = scene;
    return previous;
}

RendererScene::RendererScene() : m_Entries(kMemRenderer), m_Bounds(kMemRenderer), m_Visibility(kMemRenderer)
{
}

RendererScene::~RendererScene()
{
}

int RendererScene::AddRenderer(BaseRenderer& renderer, int layer)
{
    return AddEntry(&renderer, layer);
}

int RendererScene::AddEntry(BaseRenderer* renderer, int layer)
{
    const int handle = static_cast<int>(m_Entries.size());
    RendererSceneEntry entry;
    entry.renderer = renderer;
    entry.layer = layer;
    m_Entries.push_back(entry);
    m_Bounds.push_back(AABB::zero);
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Entries.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* result = m_Entries[handle].renderer;
    const int last = static_cast<int>(m_Entries.size()) - 1;
    if (handle != last)
    {
        m_Entries[handle] = m_Entries[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        // Entries hold Renderer components (intermediate renderers live in their own lists).
        if (BaseRenderer* moved = m_Entries[handle].renderer)
            static_cast<Renderer*>(moved)->SetSceneHandleInternal(handle);
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return result;
}

void RendererScene::AddRenderObjectBehaviour(BehaviourListNode& node)
{
    // Unlinked first: the list's front insertion cannot move a node that is already the front.
    node.RemoveFromList();
    m_RenderObjectBehaviours.push_front(node);
}

void RendererScene::CallRenderObjects()
{
    // Each node moves to a done list before its call, so a call may unlink any node (its own or
    // another's) or add new ones without breaking the walk; the done list is the new list.
    List<Behaviour> done;
    while (!m_RenderObjectBehaviours.empty())
    {
        BehaviourListNode* node = m_RenderObjectBehaviours.front();
        m_RenderObjectBehaviours.MoveFrontToBack(done);
        static_cast<MonoBehaviour*>(node->GetOwner())->CallRenderObject();
    }
    m_RenderObjectBehaviours.splice_back(done);
}
