// The Graphics and GUILayer natives behind the managed classes: each argument a script can get
// wrong (no material, no offsets, the same texture on both ends, no texture, a pass the material
// lacks, a null or destroyed layer, a point outside the camera) is the managed exception or the
// logged error, and nothing reaches the device.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GUILayer.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace GraphicsBindingsTestsDetail
{
namespace OE = OndrelEngine;

// Goes through mr::Object*, so the compiler cannot tie T to the native class: the caller must name
// the managed class that matches the object passed in.
template <class T>
mr::Ref<T> WrapperOf(Object* object)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(object)));
}

// "Class: message" of the managed exception `run` throws, or "none".
std::string Raised(const std::function<void()>& run)
{
    // Only the managed exception is turned into text. A C++ exception of another type leaves this
    // function and fails the test that called it.
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // The class name is taken without its namespace, so rows expect "ArgumentException: ..."
        // and not "System.ArgumentException: ...". A null message leaves nothing after the colon
        // and space.
        auto* exception = static_cast<System::Exception*>(static_cast<mr::Object*>(e.Object()));
        return std::string(exception->GetClass()->m_Name) + ": " + (exception->message ? exception->message.ToUtf8() : std::string());
    }
    return "none";
}
} // namespace GraphicsBindingsTestsDetail

TEST(GraphicsBindings, BadBlitAndDrawArgumentsRaiseOrLogAndDrawNothing)
{
    using namespace GraphicsBindingsTestsDetail;
    ScriptHarness::Harness harness;
    RecordingGfxDevice device;
    // The device is a local, so the previous pointer is kept to be put back before this one goes
    // out of scope.
    GfxDevice* previous = SetGfxDevice(&device);
    RenderTexture* target = RenderTexture::CreateFromCode(61);
    target->SetWidth(8);
    target->SetHeight(8);
    // A shader of no passes of its own, so that the material never falls back on the built-in
    // error shader (whose lookup logs once the built-in resources are set up and empty, as a case
    // of the engine's start-up leaves them).
    Shader* passless = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
    // Built on the shader without passes, which is where npasses=0 in the last row's text comes
    // from; the name set next appears there too.
    Material* native = Material::CreateMaterial(passless, 0);
    native->SetName("Plain");
    mr::Ref<OE::RenderTexture> rt = WrapperOf<OE::RenderTexture>(target);
    mr::Ref<OE::Material> material = WrapperOf<OE::Material>(native);
    // A real array of two offsets, so that the row without a material can fail for the material
    // alone. The row after it swaps the roles: a good material and a null array.
    mr::Array<OE::Vector2> taps = mr::Array<OE::Vector2>::New(2);
    // Value-initialised, so the texture stays null while the rectangle and the material are filled
    // in.
    OE::Internal_DrawTextureArguments noTexture{};
    noTexture.screenRect = OE::Rect(0, 0, 10, 10);
    noTexture.mat = material;
    // The copy adds the missing texture, which leaves the pass as the one bad argument: 3 where
    // the material has none.
    OE::Internal_DrawTextureArguments badPass = noTexture;
    badPass.texture = rt;
    badPass.pass = 3;
    // An empty `logged` means that the log must stay empty, and "none" in `raised` that nothing is
    // thrown. The calls capture the locals by reference, so they must run before the teardown
    // below.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
        const char* logged;
    } rows[] = {
        {"blit with a null material", [&] { OE::Graphics::Blit(rt, rt, mr::Ref<OE::Material>(), 0); }, "ArgumentException: material is null", ""},
        {"multi-tap without a material", [&] { OE::Graphics::BlitMultiTap(rt, rt, mr::Ref<OE::Material>(), taps); }, "ArgumentException: material is null", ""},
        {"multi-tap without offsets", [&] { OE::Graphics::BlitMultiTap(rt, rt, material, mr::Array<OE::Vector2>()); }, "ArgumentException: offsets is null", ""},
        {"a copy onto itself", [&] { OE::Graphics::Blit(rt, rt); }, "none", ""},
        {"a copy of nothing into nothing", [&] { OE::Graphics::Blit(mr::Ref<OE::Texture>(), mr::Ref<OE::RenderTexture>()); }, "none", ""},
        {"a copy without the blit shader", [&] { OE::Graphics::Blit(rt, mr::Ref<OE::RenderTexture>()); }, "none", "Unable to blit. Shader is not yet initialized!"},
        {"drawing no texture", [&] { OE::Graphics::Internal_DrawTexture(noTexture); }, "none", "DrawGUITexture: texture is null"},
        {"drawing a pass the material lacks", [&] { OE::Graphics::Internal_DrawTexture(badPass); }, "none",
            "Invalid pass number (3) for Graphics.DrawTexture. Material=Plain, npasses=0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so that the entry count below speaks of this call alone.
        harness.Log().Clear();
        EXPECT_EQ(Raised(row.call), row.raised);
        const auto entries = harness.Log().Entries();
        if (row.logged[0] == 0)
        {
            // The streamed text is evaluated only when the expectation fails, so entries[0] is not
            // touched on an empty log.
            EXPECT_TRUE(entries.empty()) << entries[0].message;
        }
        else
        {
            // Fatal on purpose of the next line, which reads the first entry and needs one to
            // exist.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, row.logged);
        }
        EXPECT_EQ(device.GetRecordingDynamicVBO().GetChunkCount(), 0u) << "nothing drawn";
    }
    // The teardown runs with the recording device still current. The material goes before the
    // shader it was made from, and the device is swapped back last.
    ClearBuiltinBlitMaterials();
    DestroyObjectHighLevel(native, true);
    DestroyObjectHighLevel(passless, true);
    DestroyObjectHighLevel(target, true);
    SetGfxDevice(previous);
}

TEST(GraphicsBindings, TheLayerHitTestNeedsALiveLayerACameraAndAPointInItsViewport)
{
    using namespace GraphicsBindingsTestsDetail;
    ScriptHarness::Harness harness;
    // The component names end with a null of type const char*. This object has a layer and no
    // camera; the next one has both.
    GameObject* bare = CreateGameObjectWithComponentsAndFlags("Bare", 0, true, "Transform", "GUILayer", static_cast<const char*>(nullptr));
    GameObject* viewer = CreateGameObjectWithComponentsAndFlags("Viewer", 0, true, "Transform", "Camera", "GUILayer", static_cast<const char*>(nullptr));
    ASSERT_TRUE(bare != nullptr && viewer != nullptr);
    auto layerOf = [](GameObject* go) { return WrapperOf<OE::GUILayer>(go->QueryComponentByType(ClassType::GUILayer)); };
    mr::Ref<OE::GUILayer> bareLayer = layerOf(bare);
    mr::Ref<OE::GUILayer> viewerLayer = layerOf(viewer);
    EXPECT_EQ(bareLayer->HitTest(OE::Vector3(1, 1, 0)).ObjectStart(), nullptr) << "no camera on the object";
    // Left of the viewport, far above it, and not a number. NaN makes every ordered comparison
    // false, so a bounds test that only rejects "less than" or "greater than" would let it
    // through.
    for (const OE::Vector3& outside : {OE::Vector3(-1, 5, 0), OE::Vector3(5, 1e9f, 0), OE::Vector3(std::nanf(""), 5, 0)})
        EXPECT_EQ(viewerLayer->HitTest(outside).ObjectStart(), nullptr);
    EXPECT_EQ(viewerLayer->HitTest(OE::Vector3(1, 1, 0)).ObjectStart(), nullptr) << "no element registered";
    OE::Vector3 point(1, 1, 0);
    // The internal call takes the layer as an ordinary argument, so a null one can be handed in
    // directly. 22 is the length of "NullReferenceException"; the message after it is not
    // compared.
    EXPECT_EQ(Raised([&] { OE::GUILayer::INTERNAL_CALL_HitTest(mr::Ref<OE::GUILayer>(), point); }).substr(0, 22), "NullReferenceException");
    EXPECT_TRUE(harness.Log().Entries().empty());
    harness.Destroy(*bare);
    // The reference still holds the managed wrapper after its native layer is gone, and the call
    // must raise the same exception as for a null layer.
    EXPECT_EQ(Raised([&] { bareLayer->HitTest(OE::Vector3(1, 1, 0)); }).substr(0, 22), "NullReferenceException");
    harness.Destroy(*viewer);
}
