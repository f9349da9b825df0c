// Resolves arbitrary paths: the file system's mount lookup, absolute paths and canonical paths
// (with the memory file system mounted beside the local one), and game-object paths with
// FindRelative and FindByPath on a small hierarchy whose names include "." and "..".
// The input is up to two paths separated by a NUL: the first for the file system, both for the
// hierarchy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
Transform* MakeChild(const char* name, Transform* parent, bool active = true)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    Transform* transform = gameObject->QueryTransform();
    if (parent != nullptr)
        transform->SetParent(parent);
    if (!active)
        gameObject->SetActive(false);
    return transform;
}

// root/{a/{b, ..}, ., a (inactive)/c}
Transform* MakeHierarchy()
{
    Transform* root = MakeChild("root", nullptr);
    Transform* a = MakeChild("a", root);
    MakeChild("b", a);
    MakeChild("..", a);
    MakeChild(".", root);
    MakeChild("c", MakeChild("a", root, false));
    return root;
}

void ResolveFilePath(const char* path)
{
    FileSystem& fileSystem = GetFileSystem();
    (void)fileSystem.FindHandler(path);
    (void)fileSystem.IsAbsolute(path);
    const core::string absolute = fileSystem.ToAbsolute(path);
    FileSystemEntry entry(absolute.c_str());
    if (FileSystemHandler* handler = entry.Handler())
    {
        FileSystemEntry canonical;
        (void)handler->GetCanonicalPath(entry, canonical);
        (void)handler->GetLastPathComponent(entry.Path());
        core::string parent;
        (void)handler->GetParentPath(entry.Path(), parent);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static Transform* s_Root = [] {
        InitializeRuntime();
        InitializeEngine();
        GetFileSystem().Mount(&GetFileSystem().GetMemoryFileSystem());
        return MakeHierarchy();
    }();
    const core::string text(reinterpret_cast<const char*>(data), size);
    const char* first = text.c_str();
    const size_t firstLength = std::strlen(first);
    const char* second = firstLength < size ? first + firstLength + 1 : "";

    ResolveFilePath(first);
    for (const char* path : {first, second})
    {
        if (s_Root != nullptr)
        {
            (void)s_Root->FindRelative(path, false);
            (void)s_Root->FindRelative(path, true);
        }
        (void)Transform::FindByPath(path);
    }
    return 0;
}
