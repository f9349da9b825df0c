// What the image-effect tests share: the game harness with the rendering calls of the effects
// answered by fakes that record them in order (blits with their material, pass and taps,
// temporaries taken and released with their sizes, property writes by name, wrap modes, new
// materials with their shader and hide flags) and a device whose capability answers each test
// sets. Textures, shaders and materials are managed objects that count as live without a native
// object; each carries a label the record names it by.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace EffectTestSupport
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using Names = std::vector<std::string>;
using ObjectRef = mr::Ref<OE::Object>;
using TextureRef = mr::Ref<OE::Texture>;
using RenderTextureRef = mr::Ref<OE::RenderTexture>;
using MaterialRef = mr::Ref<OE::Material>;
using ShaderRef = mr::Ref<OE::Shader>;

// The capability answers.
struct Device
{
    // By default the device supports everything asked about; a test turns off single answers after
    // SetUp, and Reset puts the defaults back.
    bool imageEffects = true;
    bool renderTextures = true;
    bool depthFormat = true;
    bool halfFloatFormat = true;
    int32_t shaderLevel = 45;
    bool compute = true;
};

// The state behind the fakes. It is static because the fakes are captureless lambdas turned into
// plain function pointers, which cannot reach the fixture. The maps are keyed by the managed
// object's address, so they are valid for one test and emptied by Reset.
struct Record
{
    static inline Names calls;
    static inline Device device;
    static inline int computeQueries = 0;
    static inline int32_t depthTextureMode = 0;
    static inline std::map<mr::Object*, std::string> labels;
    static inline std::map<mr::Object*, std::pair<int32_t, int32_t>> sizes;
    static inline std::map<mr::Object*, mr::Object*> shaderOf;
    static inline std::map<mr::Object*, bool> supported;
    static inline std::map<mr::Object*, int32_t> hideFlags;
    static inline std::map<mr::Object*, int32_t> wrapModes;
    static inline std::vector<std::string> propertyNames;
    static inline std::vector<ObjectRef> made;
    // temporaries counts every one taken and also numbers their labels, held counts those not yet
    // released, and mostHeld is the peak of held.
    static inline int temporaries = 0;
    static inline int held = 0;
    static inline int mostHeld = 0;
    static inline int materials = 0;
    // The engine's own DestroyImmediate, for objects that are not in made. Reset leaves it alone:
    // the fixture's constructor sets it before SetUp calls Reset.
    static inline void (*realDestroy)(ObjectRef, bool) = nullptr;

    static void Reset()
    {
        for (ObjectRef& object : made)
            object->cachedPtr.m_Value = 0;
        calls.clear();
        device = Device();
        computeQueries = 0;
        depthTextureMode = 0;
        labels.clear();
        sizes.clear();
        shaderOf.clear();
        supported.clear();
        hideFlags.clear();
        wrapModes.clear();
        propertyNames.clear();
        made.clear();
        temporaries = held = mostHeld = materials = 0;
    }
    // A null object reads "null" and one without a label "?", so an unexpected object shows up in
    // the compared calls instead of failing here.
    static std::string Label(mr::Object* object)
    {
        if (object == nullptr)
            return "null";
        auto found = labels.find(object);
        return found == labels.end() ? "?" : found->second;
    }
    template <class R>
    static std::string Label(R reference)
    {
        return Label(reference.ObjectStart());
    }
    // Makes a managed object that passes the engine's liveness check without a native one behind
    // it, and enters it in made so that the pointer is taken away again.
    template <class T>
    static mr::Ref<T> MakeLive(const std::string& label)
    {
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = TweenTestSupport::TweenTest::kStandInNative;
        labels[object.ObjectStart()] = label;
        made.push_back(ObjectRef(object));
        return object;
    }
    static std::string Number(float value)
    {
        // %g keeps six significant digits, so a float such as 1.1f is written 1.1 and the expected
        // calls can use short numbers.
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    // An id is an index into propertyNames, as handed out by the PropertyToID fake; one out of
    // range reads "?".
    static std::string Name(int32_t id) { return id >= 0 && id < static_cast<int32_t>(propertyNames.size()) ? propertyNames[id] : "?"; }
    static void Took(mr::Object* texture)
    {
        ++temporaries;
        ++held;
        mostHeld = std::max(mostHeld, held);
    }
};

inline std::string Taps(mr::Array<OE::Vector2> offsets)
{
    std::string text;
    // A null offsets array ends the loop at once and gives an empty text.
    for (int32_t i = 0; offsets && i < offsets.get_Length(); ++i)
        text += "(" + Record::Number(offsets[i].x) + "," + Record::Number(offsets[i].y) + ")";
    return text;
}

// The fakes are members, so they are in place from the fixture's construction, before SetUp, until
// its destruction after TearDown. Each test gets its own fixture and so its own set.
class EffectTest : public TweenTestSupport::TweenTest
{
public:
    // Must stay declared before the destroy fake: members initialise in declaration order, and the
    // real function has to be fetched before that fake replaces it. Otherwise realDestroy could
    // lead back into the fake.
    bool destroySaved = (Record::realDestroy = reinterpret_cast<decltype(Record::realDestroy)>(
                             RealFunction("OndrelEngine.Object::DestroyImmediate(OndrelEngine.Object,System.Boolean)"))) != nullptr;
    Fake imageEffects{"OndrelEngine.SystemInfo::get_supportsImageEffects()", +[]() { return Record::device.imageEffects; }};
    Fake renderTextures{"OndrelEngine.SystemInfo::get_supportsRenderTextures()", +[]() { return Record::device.renderTextures; }};
    // The depth and half-float formats follow the device settings; any other format is supported.
    Fake formats{"OndrelEngine.SystemInfo::SupportsRenderTextureFormat(OndrelEngine.RenderTextureFormat)", +[](int32_t format) {
        return format == 1 ? Record::device.depthFormat : format == 2 ? Record::device.halfFloatFormat : true;
    }};
    Fake shaderLevel{"OndrelEngine.SystemInfo::get_graphicsShaderLevel()", +[]() { return Record::device.shaderLevel; }};
    // Queries are counted, so a test can tell how often the capability was asked for.
    Fake compute{"OndrelEngine.SystemInfo::get_supportsComputeShaders()", +[]() {
        ++Record::computeQueries;
        return Record::device.compute;
    }};
    // One mode serves all cameras: the camera argument is ignored by both the getter and the
    // setter.
    Fake getDepthMode{"OndrelEngine.Camera::get_depthTextureMode()", +[](ScriptingObjectPtr) { return Record::depthTextureMode; }};
    Fake setDepthMode{"OndrelEngine.Camera::set_depthTextureMode(OndrelEngine.DepthTextureMode)",
        +[](ScriptingObjectPtr, int32_t mode) { Record::depthTextureMode = mode; }};
    // A shader that was not made by Shader() has no entry and answers false.
    Fake isSupported{"OndrelEngine.Shader::get_isSupported()", +[](ShaderRef shader) { return Record::supported[shader.ObjectStart()]; }};
    // The same name gives the same id: the first new name gets 0, the next 1. Reset empties the
    // list, so ids do not carry over from one test to another.
    Fake propertyId{"OndrelEngine.Shader::PropertyToID(System.String)", +[](mr::String name) {
        const std::string text = name ? name.ToUtf8() : std::string();
        for (size_t i = 0; i < Record::propertyNames.size(); ++i)
            if (Record::propertyNames[i] == text)
                return static_cast<int32_t>(i);
        Record::propertyNames.push_back(text);
        return static_cast<int32_t>(Record::propertyNames.size() - 1);
    }};
    Fake createMaterial{"OndrelEngine.Material::Internal_CreateWithShader(OndrelEngine.Material,OndrelEngine.Shader)",
        +[](MaterialRef self, ShaderRef shader) {
            const std::string label = "material" + std::to_string(++Record::materials);
            // Recorded ahead of the null check, so an attempt without a shader still shows, as
            // "new material1 of null", and uses up a number.
            Record::calls.push_back("new " + label + " of " + Record::Label(shader));
            if (shader.ObjectStart() == nullptr)
                return; // as the engine: no native material, so not alive
            self->cachedPtr.m_Value = kStandInNative;
            Record::labels[self.ObjectStart()] = label;
            Record::made.push_back(ObjectRef(self));
            Record::shaderOf[self.ObjectStart()] = shader.ObjectStart();
        }};
    Fake materialShader{"OndrelEngine.Material::get_shader()", +[](MaterialRef self) {
        return mr::Ref<OE::Shader>::FromObject(Record::shaderOf[self.ObjectStart()]);
    }};
    Fake hideFlags{"OndrelEngine.Object::set_hideFlags(OndrelEngine.HideFlags)", +[](ObjectRef self, int32_t flags) {
        Record::hideFlags[self.ObjectStart()] = flags;
    }};
    Fake toText{"OndrelEngine.Object::ToString()", +[](ObjectRef self) { return mr::String::FromUtf8(Record::Label(self).c_str()); }};
    Fake destroy{"OndrelEngine.Object::DestroyImmediate(OndrelEngine.Object,System.Boolean)", +[](ObjectRef self, bool assets) {
        for (ObjectRef& object : Record::made)
            if (object.ObjectStart() == self.ObjectStart())
            {
                Record::calls.push_back("destroy " + Record::Label(self));
                self->cachedPtr.m_Value = 0;
                return;
            }
        Record::realDestroy(self, assets);
    }};
    Fake setFloat{"OndrelEngine.Material::SetFloatImpl(System.Int32,System.Single)", +[](MaterialRef self, int32_t id, float value) {
        Record::calls.push_back(Record::Label(self) + "." + Record::Name(id) + " = " + Record::Number(value));
    }};
    Fake setVector{"OndrelEngine.Material::INTERNAL_CALL_SetVectorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Vector4&)",
        +[](MaterialRef self, int32_t id, OE::Vector4* v) {
            Record::calls.push_back(Record::Label(self) + "." + Record::Name(id) + " = (" + Record::Number(v->x) + "," + Record::Number(v->y) + "," +
                Record::Number(v->z) + "," + Record::Number(v->w) + ")");
        }};
    Fake setTexture{"OndrelEngine.Material::SetTextureImpl(System.Int32,OndrelEngine.Texture)", +[](MaterialRef self, int32_t id, TextureRef texture) {
        Record::calls.push_back(Record::Label(self) + "." + Record::Name(id) + " = " + Record::Label(texture));
    }};
    Fake temporary{"OndrelEngine.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(OndrelEngine.RenderTextureDescriptor&)",
        +[](OE::RenderTextureDescriptor* desc) {
            // The label uses the count before Took raises it, so the first temporary is t1.
            RenderTextureRef texture = Record::MakeLive<OE::RenderTexture>("t" + std::to_string(Record::temporaries + 1));
            Record::sizes[texture.ObjectStart()] = {desc->m_Width, desc->m_Height};
            Record::Took(texture.ObjectStart());
            // Depth and multisampling are written only where they differ from none and 1 sample,
            // so an expected "take t1 16x12" also asserts a plain buffer.
            Record::calls.push_back("take " + Record::Label(texture) + " " + std::to_string(desc->m_Width) + "x" + std::to_string(desc->m_Height) +
                (desc->m_DepthIndex != 0 ? " depth" : "") + (desc->m_MsaaSamples != 1 ? " msaa" : ""));
            return texture;
        }};
    Fake release{"OndrelEngine.RenderTexture::ReleaseTemporary(OndrelEngine.RenderTexture)", +[](RenderTextureRef texture) {
        // Releasing null is recorded but does not lower held, which would hide a buffer that was
        // never given back.
        if (texture.ObjectStart() != nullptr)
            --Record::held;
        Record::calls.push_back("release " + Record::Label(texture));
    }};
    // Sizes come from the table filled by Texture() and the GetTemporary fake; a texture missing
    // from it measures 0 by 0.
    Fake width{"OndrelEngine.RenderTexture::Internal_GetWidth(OndrelEngine.RenderTexture)",
        +[](RenderTextureRef texture) { return Record::sizes[texture.ObjectStart()].first; }};
    Fake height{"OndrelEngine.RenderTexture::Internal_GetHeight(OndrelEngine.RenderTexture)",
        +[](RenderTextureRef texture) { return Record::sizes[texture.ObjectStart()].second; }};
    Fake format{"OndrelEngine.RenderTexture::get_format()", +[](RenderTextureRef) { return static_cast<int32_t>(OE::RenderTextureFormat::Default); }};
    Fake wrap{"OndrelEngine.Texture::set_wrapMode(OndrelEngine.TextureWrapMode)", +[](TextureRef texture, int32_t mode) {
        Record::calls.push_back(Record::Label(texture) + " wrap " + std::to_string(mode));
    }};
    Fake plainBlit{"OndrelEngine.Graphics::Blit(OndrelEngine.Texture,OndrelEngine.RenderTexture)", +[](TextureRef source, RenderTextureRef dest) {
        Record::calls.push_back("blit " + Record::Label(source) + " > " + Record::Label(dest));
    }};
    // The flag and the two vectors are not recorded, so a test cannot see a difference in them.
    Fake materialBlit{"OndrelEngine.Graphics::INTERNAL_CALL_Internal_BlitMaterial(OndrelEngine.Texture,OndrelEngine.RenderTexture,"
                      "OndrelEngine.Material,System.Int32,System.Boolean,OndrelEngine.Vector2&,OndrelEngine.Vector2&)",
        +[](TextureRef source, RenderTextureRef dest, MaterialRef material, int32_t pass, bool, OE::Vector2*, OE::Vector2*) {
            Record::calls.push_back("blit " + Record::Label(source) + " > " + Record::Label(dest) + " with " + Record::Label(material) + " pass " +
                std::to_string(pass));
        }};
    Fake multiTap{"OndrelEngine.Graphics::Internal_BlitMultiTap(OndrelEngine.Texture,OndrelEngine.RenderTexture,OndrelEngine.Material,"
                  "OndrelEngine.Vector2[])",
        +[](TextureRef source, RenderTextureRef dest, MaterialRef material, mr::Array<OE::Vector2> offsets) {
            Record::calls.push_back("taps " + Record::Label(source) + " > " + Record::Label(dest) + " with " + Record::Label(material) + " " + Taps(offsets));
        }};

    void SetUp() override
    {
        TweenTest::SetUp();
        // After the base, so that calls made while it sets up do not count towards the test.
        Record::Reset();
    }
    void TearDown() override
    {
        TweenTest::TearDown();
        Record::Reset();
    }

    // A shader the device supports or not.
    ShaderRef Shader(const std::string& label, bool supportedHere = true)
    {
        ShaderRef shader = Record::MakeLive<OE::Shader>(label);
        Record::supported[shader.ObjectStart()] = supportedHere;
        return shader;
    }
    // A render texture of the size that is not a temporary (the camera's picture, the screen).
    RenderTextureRef Texture(const std::string& label, int32_t w, int32_t h)
    {
        // Enters neither the calls nor the temporary counters, so held and mostHeld measure the
        // effect's own buffers.
        RenderTextureRef texture = Record::MakeLive<OE::RenderTexture>(label);
        Record::sizes[texture.ObjectStart()] = {w, h};
        return texture;
    }
    Names Take()
    {
        // The swap hands over the calls and leaves the record empty, so each Take() covers what
        // happened since the one before. A test also uses it to drop calls it does not check.
        Names taken;
        taken.swap(Record::calls);
        return taken;
    }
};
} // namespace EffectTestSupport
