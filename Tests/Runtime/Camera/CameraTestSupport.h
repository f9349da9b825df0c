#pragma once
// Cameras on game objects with transforms, over a screen of a chosen size; the render manager's
// lists are emptied and its current camera cleared after each case.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace CameraTest
{
class FixedSizeScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool IsStereoscopic() override { return stereo; }
    int width = 200;
    int height = 100;
    bool stereo = false;
};

inline bool NearVector(const Vector3f& a, const Vector3f& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

inline std::string Text(const Vector3f& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// A render texture object as far as a camera sees one: its type and a size. A camera with it is a
// texture camera.
class TargetTextureStandIn final : public Texture
{
public:
    explicit TargetTextureStandIn(MemLabelId label) : Texture(label) {}
    const TypeRecord* GetType() const override { return &ClassType::RenderTexture; }
    int GetDataWidth() const override { return 64; }
    int GetDataHeight() const override { return 32; }
    int GetImageCount() const override { return 1; }
    int GetDimension() const override { return kTexDim2D; }

    // One with an instance id; DeleteObjectInternal frees it.
    static TargetTextureStandIn* Make()
    {
        TargetTextureStandIn* texture = ONDREL_NEW(TargetTextureStandIn, kMemBaseObject)(kMemBaseObject);
        Object::AllocateAndAssignInstanceID(texture);
        return texture;
    }
};

class CameraFixture : public TransformTest::TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        // The camera's change system joins the fixture's own dispatch, as the transform's does.
        Camera::InitializeClass();
        m_PreviousScreen = SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        GetRenderManager().SetRendering(false);
        GetRenderManager().ProcessPendingCameraChanges();
        // Cameras first, while their game objects and transforms exist.
        for (int32_t id : m_Owned)
        {
            Object* o = GetInstanceIDMap()->Find(id);
            if (o != nullptr && o->IsDerivedFrom(&ClassType::Camera))
                DeleteObjectInternal(o);
        }
        Camera::CleanupClass();
        TransformFixture::TearDown();
        GetRenderManager().SetCurrentCamera(nullptr);
        SetScreenManager(m_PreviousScreen);
    }

    // A camera on a new active game object at `position`, looking along world +z.
    Camera* MakeCamera(const char* name, float depth = 0.0f, Vector3f position = Vector3f(0.0f, 0.0f, -10.0f), bool enabled = true)
    {
        GameObject* go = MakeGameObject(name);
        go->QueryTransform()->SetPosition(position);
        Camera* camera = Make<Camera>(ClassType::Camera);
        camera->SetDepth(depth);
        if (!enabled)
            camera->SetEnabled(false);
        go->AddComponentInternal(camera);
        return camera;
    }

    static std::string Order(const dynamic_array<int32_t>& ids)
    {
        std::string text;
        for (int32_t id : ids)
        {
            Object* o = Object::IDToPointer(id);
            Component* c = o != nullptr ? static_cast<Component*>(o) : nullptr;
            text += std::string(text.empty() ? "" : ",") + (c != nullptr ? c->GetGameObject()->GetName() : "?");
        }
        return text;
    }

    FixedSizeScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    ScriptingTestHarness::LogEntryCapture m_Log;
};
} // namespace CameraTest
