#pragma once
// Registered shaders for the tests: a fresh object model, and a folder of serialized files (of the
// stored shaders ShaderAssetWriter.h writes) read through a persistent manager of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"

/// A fresh object model (the class registry set up again) for tests of registered shaders; every
/// object still alive goes with it.
class ShaderObjectModel
{
public:
    ShaderObjectModel()
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        EXPECT_TRUE(GetTypeManager()->InitializeAllTypes());
    }
    ~ShaderObjectModel()
    {
        for (int32_t id : m_Produced)
            if (Object* object = GetInstanceIDMap()->Find(id))
                DestroyObjectHighLevel(object, true);
        CleanupObjectClass();
    }
    ShaderObjectModel(const ShaderObjectModel&) = delete;
    ShaderObjectModel& operator=(const ShaderObjectModel&) = delete;

    /// A registered shader (with the instance id, or one assigned for 0), destroyed with the model
    /// unless destroyed first.
    Shader* ProduceShader(const char* shaderName = "", int32_t instanceID = 0)
    {
        Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, instanceID, kMemShader, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        Shader* shader = static_cast<Shader*>(object);
        shader->SetShaderName(shaderName);
        Own(shader->GetInstanceID());
        return shader;
    }
    /// Destroys the object at the end unless it is gone by then.
    void Own(int32_t instanceID) { m_Produced.push_back(instanceID); }

private:
    std::vector<int32_t> m_Produced;
};

/// Serialized files of Shader objects in a temporary folder, loaded through a persistent manager
/// of its own over a fresh object model.
class ShaderFileFolder
{
public:
    ShaderFileFolder()
    {
        CreateFileSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "shaderfilesXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        Shader* layout = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        GenerateTypeTree(*layout, m_Tree, 0);
        ONDREL_DELETE(layout, kMemShader);
    }
    ~ShaderFileFolder()
    {
        DestroyLoaded();
        m_Manager.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    ShaderFileFolder(const ShaderFileFolder&) = delete;
    ShaderFileFolder& operator=(const ShaderFileFolder&) = delete;

    /// Writes the file of (path id, stored bytes) objects, all of class Shader; returns its path.
    std::string WriteFile(const std::string& name, const std::vector<std::pair<int64_t, ShaderAssetWriter::Bytes>>& objects)
    {
        SerializedFileBuilder builder;
        BuilderType type;
        type.classID = ClassType::Shader.persistentTypeID;
        type.tree = &m_Tree;
        builder.types.push_back(type);
        for (const auto& object : objects)
        {
            BuilderObject stored;
            stored.pathID = object.first;
            stored.type = 0;
            stored.bytes = object.second;
            builder.objects.push_back(stored);
        }
        const std::vector<uint8_t> bytes = builder.Build();
        const std::string path = m_Folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    /// Loads every object of the file (each built by its AfterLoad).
    bool Load(const std::string& path) { return !m_Manager->LoadFileCompletely(core::string(path.c_str())); }

    /// The loaded shader at the path id, or null.
    Shader* Find(const std::string& path, int64_t pathID)
    {
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), pathID);
        Object* object = GetInstanceIDMap()->Find(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::Shader))
            return nullptr;
        m_Loaded.push_back(id);
        return static_cast<Shader*>(object);
    }

    /// Destroys the shaders Find handed out (each runs its clean-up).
    void DestroyLoaded()
    {
        for (int32_t id : m_Loaded)
            if (Object* object = GetInstanceIDMap()->Find(id))
                DestroyObjectHighLevel(object, true);
        m_Loaded.clear();
    }

    PathNamePersistentManager& GetManager() { return *m_Manager; }
    const std::string& GetFolder() const { return m_Folder; }

private:
    ShaderObjectModel m_Model; // first: set up before the manager, torn down after it
    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    TypeTree m_Tree;
    std::vector<int32_t> m_Loaded;
};
