// A scene of mesh renderers drawn through a camera on the OpenGL ES 2 device (Mesa): the camera
// class and a fixed-size screen set up with the renderers, the scene's game objects and the camera
// taken down again before the device goes, and the pieces such scenes are made of (a four-coloured
// quad, a renderer of it, a camera drawing into a render texture of the target size).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"

namespace RendererGLESTesting
{
class MeshSceneGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override { MeshRenderer::RegisterRenderCallbacks(); }
    void StopRenderers() override { MeshRenderer::CleanupClass(); }

    // What a test set up beside the scene: taken down before its game objects go, and after the
    // camera class has gone.
    virtual void StopSceneExtras() {}
    virtual void RestoreSceneExtras() {}

    void TearDown() override
    {
        if (m_Started)
        {
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            StopSceneExtras();
            for (int32_t id : m_Objects)
                if (Object* object = Object::IDToPointer(id))
                    DestroyObjectHighLevel(object, true);
            GetRenderManager().ProcessPendingCameraChanges();
            GetRenderManager().SetCurrentCamera(nullptr);
            Camera::CleanupClass();
            SetScreenManager(m_PreviousScreen);
            RestoreSceneExtras();
        }
        RendererGLESMesa::TearDown();
    }

    // The device, the renderers and the camera class, on a screen of the target size.
    bool StartCameraScene()
    {
        if (!Start())
            return false;
        Camera::InitializeClass();
        m_Screen.width = kTargetSize;
        m_Screen.height = kTargetSize;
        m_PreviousScreen = SetScreenManager(&m_Screen);
        return true;
    }

    // A unit quad facing -z, its corners (from the lower left, counter-clockwise) in `colours`.
    Mesh* Quad(const ColorRGBA32 (&colours)[4])
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(positions, 4);
        mesh->SetColors32(colours, 4);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
        return mesh;
    }

    // A game object of the scene drawing `mesh` with `material`.
    MeshRenderer* MeshObject(const char* name, Mesh* mesh, const Material& material)
    {
        GameObject* go = CreateGameObjectWithComponentsAndFlags(name, 0, true, "Transform", "MeshFilter", "MeshRenderer", static_cast<const char*>(nullptr));
        m_Objects.push_back(go->GetInstanceID());
        static_cast<MeshFilter*>(go->QueryComponentByType(ClassType::MeshFilter))->SetMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentByType(ClassType::MeshRenderer));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
        return renderer;
    }

    // A perspective camera of the scene clearing to `background` and drawing into `target`, a new
    // render texture of the target size.
    Camera* TargetCamera(float nearPlane, const ColorRGBAf& background, RenderTexture*& target)
    {
        GameObject* eye = CreateGameObjectWithComponentsAndFlags("eye", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
        m_Objects.push_back(eye->GetInstanceID());
        Camera* camera = static_cast<Camera*>(eye->QueryComponentByType(ClassType::Camera));
        camera->SetFov(60.0f);
        camera->SetNear(nearPlane);
        camera->SetFar(50.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(background);
        target = Own(RenderTexture::CreateFromCode(0));
        target->SetWidth(kTargetSize);
        target->SetHeight(kTargetSize);
        EXPECT_TRUE(target->Create());
        camera->SetTargetTexture(target);
        return camera;
    }

    CameraTest::FixedSizeScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    std::vector<int32_t> m_Objects;
    ScriptingTestHarness::LogEntryCapture m_Log;
};
}  // namespace RendererGLESTesting
