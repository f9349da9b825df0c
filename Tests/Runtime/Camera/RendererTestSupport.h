#pragma once
// An object model with transforms and a private renderer scene and renderer-update table, for
// tests of the Renderer base and its subclasses.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

namespace RendererTest
{
class RendererFixture : public TransformTest::TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        m_PreviousScene = SetRendererScene(&m_Scene);
        m_PreviousTable = SetRendererTransformHandlers(&m_Table);
        Renderer::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
    }
    void TearDown() override
    {
        // Renderers go first, while their game objects and transforms still exist (the generic
        // teardown deletes in creation order, game objects before their components).
        for (int32_t id : m_Owned)
        {
            Object* o = GetInstanceIDMap()->Find(id);
            if (o != nullptr && o->IsDerivedFrom(&ClassType::Renderer))
                DeleteObjectInternal(o);
        }
        TransformFixture::TearDown();
        Renderer::CleanupClass();
        for (int type = 0; type < kRendererTypeCount; ++type)
            m_Table.UnregisterRendererTransformHandler(type);
        SetRendererScene(m_PreviousScene);
        SetRendererTransformHandlers(m_PreviousTable);
    }

    // Binds a factory to a class row for this test; TearDown of the fixture does not restore
    // these, so each test restores in its own destructor through BoundFactory.
    struct BoundFactory
    {
        BoundFactory(const TypeRecord& type, ObjectFactory factory) : m_Type(type), m_Saved(GetClassImplementation(type))
        {
            ClassImplementation implementation = m_Saved;
            implementation.factory = factory;
            AttachClassImplementation(type, implementation);
        }
        ~BoundFactory() { AttachClassImplementation(m_Type, m_Saved); }
        const TypeRecord& m_Type;
        ClassImplementation m_Saved;
    };

    RendererScene m_Scene;
    RendererTransformHandlers m_Table;
    RendererScene* m_PreviousScene = nullptr;
    RendererTransformHandlers* m_PreviousTable = nullptr;
};
} // namespace RendererTest
