#pragma once
// Particle renderer tests: the renderer fixture with the particle classes initialised, the mesh
// deletion message registered, a particle manager of the test's own and a playing world; particle
// systems with renderers on game objects the fixture owns, and meshes made in code.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"

namespace ParticleRendererTest
{
class ParticleRendererFixture : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        m_SavedDelete = kDidModifyMeshDelete.messageID;
        m_Registry.Add(&kDidModifyMeshDelete);
        handler.Initialize(&ClassType::Object, &m_Registry);
        Renderer::InitializeClass();
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        handler.ResolveCallbacks();
        m_PreviousManager = SetParticleSystemManager(&m_Manager);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        RendererFixture::TearDown();
        SetParticleSystemManager(m_PreviousManager);
        ParticleSystemRenderer::CleanupClass();
        ParticleSystem::CleanupClass();
        kDidModifyMeshDelete.messageID = m_SavedDelete;
    }

    ParticleSystemRenderer* MakeRenderer(GameObject* go = nullptr)
    {
        ParticleSystemRenderer* renderer = Make<ParticleSystemRenderer>(ClassType::ParticleSystemRenderer);
        if (go != nullptr)
            go->AddComponentInternal(renderer);
        return renderer;
    }
    // A stopped system and its renderer on a new game object.
    ParticleSystem* MakeSystem(ParticleSystemRenderer** renderer = nullptr, const char* name = "Sparks")
    {
        GameObject* go = MakeGameObject(name);
        ParticleSystem* system = Make<ParticleSystem>(ClassType::ParticleSystem);
        system->GetMainSettings().playOnAwake = false;
        go->AddComponentInternal(system);
        ParticleSystemRenderer* r = MakeRenderer(go);
        if (renderer != nullptr)
            *renderer = r;
        return system;
    }
    // `count` particles at the given positions (size 1, age 0, lifetime 1, white, seed i + 1).
    static void Fill(ParticleSystemParticles& p, size_t count)
    {
        p.Reserve(count < 32 ? 32 : count);
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                p.position[k][i] = 0.0f;
                p.velocity[k][i] = 0.0f;
                p.animatedVelocity[k][i] = 0.0f;
            }
            p.rotation[2][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.color[i] = 0xFFFFFFFFu;
            p.randomSeed[i] = static_cast<uint32_t>(i + 1);
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 1.0f;
        }
    }
    // A mesh of n vertices on the x axis with one submesh of the given topology and indices.
    Mesh* MakeMesh(uint32_t vertexCount, const std::vector<uint32_t>& indices, MeshTopology topology = kPrimitiveTriangles,
        bool use32Bit = false, const char* name = "particle mesh")
    {
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        mesh->SetName(name);
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f(static_cast<float>(v), static_cast<float>(v % 2), 0.0f);
        mesh->SetVertices(positions.data(), vertexCount);
        if (use32Bit)
            mesh->SetIndexFormat(kMeshIndexFormat32);
        if (use32Bit)
            EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), false, 0, topology, 0));
        else
        {
            std::vector<uint16_t> small(indices.begin(), indices.end());
            EXPECT_TRUE(mesh->SetIndices(small.data(), static_cast<uint32_t>(small.size()), true, 0, topology, 0));
        }
        return mesh;
    }

    ParticleSystemManager m_Manager{1234};
    ParticleSystemManager* m_PreviousManager = nullptr;
    bool m_WasPlaying = false;
    int m_SavedDelete = -1;
};
} // namespace ParticleRendererTest
