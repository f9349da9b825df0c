// Late atlas binding with the managed atlas manager: sprites that find no atlas wait, their tags
// go to "atlasRequested" once per update in byte order, a script registers the atlas through the
// action it is handed and every waiting sprite binds; no listener and throwing listeners are
// logged and the queue waits for the next request. Also the sprite and sprite-renderer natives as
// scripts reach them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/CoreModule/Sprites/DataUtility.h"
#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Graphics/TextureFileWriter.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace SpriteAtlasScriptTestsDetail
{
namespace OE = OndrelEngine;
using Manager = OE::U2D::SpriteAtlasManager;
using ObjectModelTestSupport::ThrownMessage;
using ObjectModelTestSupport::Wrap;

// Gives each test an atlas manager of its own with no managed listeners, and keeps track of the
// objects, files and managers a test makes so that TearDown can undo them.
class SpriteAtlasScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The managed callbacks are statics and outlive a test, so leftovers are cleared before
        // the new manager can call them.
        ResetManaged();
        // Remembers whether a manager was there before, so TearDown leaves one behind only in that
        // case. It is a new manager, not the earlier one.
        m_HadManager = GetSpriteAtlasManager() != nullptr;
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
    }
    void TearDown() override
    {
        // The order matters. The listeners go first, because their lambdas refer to locals of a
        // test body that has already ended. The objects go next, while the atlas manager that
        // sprites wait in still exists, and the manager goes last.
        ResetManaged();
        ForgetFiles();
        DestroySpriteAtlasManager();
        if (m_HadManager)
            CreateSpriteAtlasManager();
    }
    bool m_HadManager = false;
    static void ResetManaged()
    {
        Manager::atlasRequested() = nullptr;
        Manager::onAtlasRegistered().Set(nullptr);
        // The stored register action is dropped too, so a test never reuses an action made under
        // an earlier one.
        Manager::StaticsStorage().registerAction = nullptr;
    }
    template<class T>
    T* Make(const TypeRecord& type, const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
        object->SetName(name);
        // The ID is kept and not the pointer, because a test may destroy the object itself;
        // ForgetFiles then finds nothing under that ID and skips it.
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // The tags must be set before AfterLoad, since that call is where the sprite looks for its
    // atlas. When no atlas is registered for the tag, the sprite joins the waiting list and the
    // tag joins the request queue.
    Sprite* WaitingSprite(const char* name, const char* tag)
    {
        Sprite* sprite = Make<Sprite>(ClassType::Sprite, name);
        dynamic_array<core::string> tags;
        tags.push_back(core::string(tag));
        sprite->SetAtlasTags(tags);
        sprite->AfterLoad(0);
        return sprite;
    }
    // The atlas gets its tag but is not registered, so waiting sprites stay unbound until a
    // listener or Manager::Register hands it over.
    SpriteAtlas* Atlas(const char* tag)
    {
        SpriteAtlas* atlas = Make<SpriteAtlas>(ClassType::SpriteAtlas, tag);
        atlas->SetTag(tag);
        return atlas;
    }
    // A listener that records each tag and answers with the atlas of that tag, if any.
    void ListenAndAnswer(std::vector<std::string>& requested, std::vector<SpriteAtlas*>& atlases)
    {
        // Both vectors are captured by reference, so they must live through each Update that can
        // call the listener. The action is invoked inside the callback, which means the sprites
        // are bound by the time Update returns. A tag with no matching atlas is recorded and left
        // unanswered.
        Manager::atlasRequested() = mr::New<Manager::RequestAtlasCallback>(
            mr::FromLambda([&requested, &atlases](mr::String tag, mr::Ref<Manager::AtlasAction> action) {
                requested.push_back(tag.ToUtf8());
                for (SpriteAtlas* atlas : atlases)
                    if (atlas->GetTag() == tag.ToUtf8().c_str())
                        action->Invoke(Wrap<OE::U2D::SpriteAtlas>(*atlas));
            }));
    }
    size_t Logged(const std::string& text) { return harness.Log().Count(text); }

    // Writes the object into a serialized file at path id 1 and loads it from there, as a scene
    // load reads its objects (the loaded object wakes).
    template<class T>
    T* LoadThroughFile(T& object)
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string ending in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "spriteatlasXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        const std::string path = m_Folder + "/sprites.assets";
        {
            // The inner block closes the stream, and so flushes the bytes, before the persistent
            // manager opens the path.
            const std::vector<uint8_t> file = TextureFileWriter::Write(object);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        // An existing file system is used as it is. The flag marks one made here, so ForgetFiles
        // destroys only that one.
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        // Likewise, a persistent manager that already exists is used, and m_Files stays empty
        // unless this fixture had to make one.
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr)
        {
            m_Files = std::make_unique<PathNamePersistentManager>(kMemManager);
            manager = m_Files.get();
        }
        // Looking up the instance ID loads the object from the file. The result is a second object
        // beside the one that was written, with an ID of its own.
        Object* raw = Object::IDToPointer(manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1));
        // The type is checked before the static_cast, so a failed load or an object of another
        // type comes back as null.
        if (raw == nullptr || !raw->IsDerivedFrom(object.GetType()))
            return nullptr;
        m_Objects.push_back(raw->GetInstanceID());
        return static_cast<T*>(raw);
    }
    void ForgetFiles()
    {
        // Objects go in reverse order of creation, so a loaded copy is destroyed before the object
        // it was written from. They also go before the persistent manager and the file system.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = GetInstanceIDMap()->Find(*it))
                DestroyObjectHighLevel(o);
        m_Objects.clear();
        // The persistent manager goes before the file system that its files were opened through.
        m_Files.reset();
        if (m_MadeFileSystem)
            DestroyFileSystem();
        m_MadeFileSystem = false;
        // With an error code, a folder that can't be removed does not throw out of TearDown.
        std::error_code error;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, error);
    }

    // Declared first among these members, so it is destroyed last and still works while TearDown
    // runs.
    ScriptHarness::Harness harness;
    std::vector<int32_t> m_Objects;
    std::unique_ptr<PathNamePersistentManager> m_Files;
    std::string m_Folder;
    bool m_MadeFileSystem = false;
};

TEST_F(SpriteAtlasScripts, RequestsGoOutOncePerTagInOrderAndRegistrationBindsTheWaiters)
{
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();
    // "b" is asked for before "a" on purpose: the order seen below must come from sorting and not
    // from arrival.
    Sprite* b = WaitingSprite("b1", "b");
    Sprite* a1 = WaitingSprite("a1", "a");
    Sprite* a2 = WaitingSprite("a2", "a");

    // Nobody listens: one warning naming the first tag; the queue waits.
    manager.Update();
    EXPECT_EQ(Logged("SpriteAtlasManager.atlasRequested wasn't listened to while a requested."), 1u);
    EXPECT_EQ(Logged("wasn't listened to"), 1u);
    // Three sprites wait but only two tags are queued, as a1 and a2 share one request.
    EXPECT_EQ(manager.GetRequestQueue().size(), 2u);
    manager.Update(); // nothing new was requested: nothing is sent again
    EXPECT_EQ(Logged("wasn't listened to"), 1u);

    std::vector<std::string> requested;
    std::vector<SpriteAtlas*> atlases = {Atlas("a"), Atlas("b"), Atlas("c")};
    ListenAndAnswer(requested, atlases);
    int registered = 0;
    // A null atlas would add 100, so a total of 3 can only mean three calls that each carried an
    // atlas.
    Manager::onAtlasRegistered().Add(mr::New<Manager::AtlasAction>(mr::FromLambda([&registered](mr::Ref<OE::U2D::SpriteAtlas> atlas) {
        registered += atlas.ObjectStart() != nullptr ? 1 : 100;
    })));
    // A new request sends the kept ones with it, in byte order, each once.
    Sprite* c = WaitingSprite("c1", "c");
    manager.Update();
    EXPECT_EQ(requested, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(manager.GetRequestQueue().empty());
    EXPECT_EQ(registered, 3);
    // A single answer for "a" binds both sprites that waited under it.
    EXPECT_EQ(a1->GetSpriteAtlas().GetInstanceID(), atlases[0]->GetInstanceID());
    EXPECT_EQ(a2->GetSpriteAtlas().GetInstanceID(), atlases[0]->GetInstanceID());
    EXPECT_EQ(b->GetSpriteAtlas().GetInstanceID(), atlases[1]->GetInstanceID());
    EXPECT_EQ(c->GetSpriteAtlas().GetInstanceID(), atlases[2]->GetInstanceID());
    // A tag whose sprites are all bound loses its entry altogether, so the lookup gives null and
    // not an empty list.
    EXPECT_EQ(manager.GetWaitingSprites(core::string("a")), nullptr);
    // With the queue empty, a further Update asks for nothing and the count stays at 3.
    manager.Update();
    EXPECT_EQ(requested.size(), 3u);
}

TEST_F(SpriteAtlasScripts, ASpriteLoadedFromAFileBindsWhenAScriptAnswersItsRequest)
{
    // This key joins the two sides: the sprite is saved with it, and the atlas stores its render
    // data under it. Binding finds the data only when both halves match, so they are given values
    // other than the defaults.
    SpriteRenderDataKey key;
    key.first.data[2] = 0xBEEF;
    key.second = 7;
    // Serves only as the source of the file. AfterLoad is not called on it here; the loaded copy
    // is the one that has to wait.
    Sprite* authored = Make<Sprite>(ClassType::Sprite, "hero");
    dynamic_array<core::string> tags;
    tags.push_back(core::string("ui"));
    authored->SetAtlasTags(tags);
    authored->SetRenderDataKey(key);
    authored->SetRect(Rectf{0, 0, 16, 16});
    Sprite* sprite = LoadThroughFile(*authored);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite, authored);
    EXPECT_NE(sprite->GetRuntimeID(), 0u);
    // Being on the waiting list shows two things: the tag survived the file, and loading alone
    // made the sprite look for its atlas.
    ASSERT_NE(GetSpriteAtlasManager()->GetWaitingSprites(core::string("ui")), nullptr);

    Texture2D* page = Make<Texture2D>(ClassType::Texture2D, "page");
    SpriteAtlas* atlas = Atlas("ui");
    SpriteAtlasData data;
    data.texture = PPtr<Texture2D>(page);
    // Starts at 4, 4 while the authored rect starts at 0, 0, so the x of 4 checked below can only
    // come from the atlas.
    data.textureRect = Rectf{4, 4, 16, 16};
    data.uvTransform = Vector4f(1, 12, 1, 12);
    data.downscaleMultiplier = 1.0f;
    data.settingsRaw = 3;
    atlas->AddRenderData(key, data);
    std::vector<std::string> requested;
    std::vector<SpriteAtlas*> atlases = {atlas};
    ListenAndAnswer(requested, atlases);
    GetSpriteAtlasManager()->Update();
    EXPECT_EQ(requested, (std::vector<std::string>{"ui"}));
    // Binding sets the sprite's atlas and also replaces its render data, so the texture is now the
    // atlas page.
    EXPECT_EQ(sprite->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(sprite->GetRenderData().texture.GetInstanceID(), page->GetInstanceID());
    EXPECT_EQ(sprite->GetRenderData().textureRect.x, 4.0f);
    EXPECT_TRUE(Wrap<OE::U2D::SpriteAtlas>(*atlas)->CanBindTo(Wrap<OE::Sprite>(*sprite)));
    EXPECT_TRUE(Wrap<OE::Sprite>(*sprite)->get_packed());
    EXPECT_EQ(Logged("wasn't listened to"), 0u);
}

TEST_F(SpriteAtlasScripts, ThrowingListenersAreLoggedWithTheirPrefix)
{
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();
    WaitingSprite("s", "ui");
    // The listener raises before it could use the action, so "ui" stays unanswered.
    Manager::atlasRequested() = mr::New<Manager::RequestAtlasCallback>(mr::FromLambda([](mr::String, mr::Ref<Manager::AtlasAction>) {
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("no atlas today"));
    }));
    manager.Update();
    // One failure leaves two traces in the log: the manager's prefix and the exception's own text.
    EXPECT_EQ(Logged("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 1u);
    EXPECT_EQ(Logged("no atlas today"), 1u);
    // The tag is kept but is no longer pending. Another Update therefore won't repeat the request
    // by itself; a new request from some sprite has to come first.
    EXPECT_EQ(manager.GetRequestQueue().size(), 1u);
    EXPECT_FALSE(manager.AreRequestsPending());

    Manager::onAtlasRegistered().Add(mr::New<Manager::AtlasAction>(mr::FromLambda([](mr::Ref<OE::U2D::SpriteAtlas>) {
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("listener broke"));
    })));
    Sprite* waiting = WaitingSprite("t", "hud");
    SpriteAtlas* hud = Atlas("hud");
    // Registers directly, without a request. The sprite must bind although the listener for the
    // registered event raises, so one broken script cannot keep sprites from their atlas.
    Manager::Register(Wrap<OE::U2D::SpriteAtlas>(*hud));
    EXPECT_EQ(Logged("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback."), 1u);
    EXPECT_EQ(waiting->GetSpriteAtlas().GetInstanceID(), hud->GetInstanceID());
}

TEST_F(SpriteAtlasScripts, DeadObjectsInScripts)
{
    SpriteAtlas* atlas = Atlas("ui");
    Sprite* sprite = WaitingSprite("s", "ui");
    mr::Ref<OE::U2D::SpriteAtlas> atlasRef = Wrap<OE::U2D::SpriteAtlas>(*atlas);
    mr::Ref<OE::Sprite> spriteRef = Wrap<OE::Sprite>(*sprite);
    EXPECT_FALSE(atlasRef->CanBindTo(spriteRef)); // no entry under its key
    EXPECT_FALSE(atlasRef->CanBindTo(nullptr));
    EXPECT_EQ(spriteRef->get_pixelsPerUnit(), 100.0f);

    // A destroyed sprite is treated differently by role: passed as an argument to CanBindTo it
    // gives false, but calling a member on it raises.
    DestroyObjectHighLevel(sprite);
    EXPECT_FALSE(atlasRef->CanBindTo(spriteRef));
    // The message starts with the class name, and "NullReferenceException" has 22 characters, so
    // the comparison ignores the text after it.
    EXPECT_EQ(ThrownMessage([&] { spriteRef->get_rect(); }).substr(0, 22), "NullReferenceException");
    EXPECT_EQ(ThrownMessage([&] { OE::Sprites::DataUtility::GetOuterUV(spriteRef); }).substr(0, 22), "NullReferenceException");

    DestroyObjectHighLevel(atlas);
    // The same null argument gave false while the atlas lived, so the dead atlas itself is what
    // raises here.
    EXPECT_EQ(ThrownMessage([&] { atlasRef->CanBindTo(nullptr); }).substr(0, 22), "NullReferenceException");
    Manager::Register(atlasRef); // does nothing
    // No list exists for the tag, so the dead atlas was not recorded.
    EXPECT_EQ(GetSpriteAtlasManager()->GetAtlasesForTag(core::string("ui")), nullptr);
}

TEST_F(SpriteAtlasScripts, SpriteMembersReadTheEngineSprite)
{
    Sprite* sprite = Make<Sprite>(ClassType::Sprite, "s");
    sprite->SetRect(Rectf{1, 2, 30, 40});
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    // The texture rect differs from the sprite's rect in each number, so a getter that read the
    // wrong one would show.
    sprite->GetRenderData().textureRect = Rectf{5, 6, 7, 8};
    mr::Ref<OE::Sprite> ref = Wrap<OE::Sprite>(*sprite);
    EXPECT_EQ(ref->get_rect().m_Width, 30.0f);
    EXPECT_EQ(ref->get_border().w, 4.0f);
    EXPECT_EQ(ref->get_textureRect().m_XMin, 5.0f);
    EXPECT_FALSE(ref->get_packed());
    EXPECT_EQ(ref->get_texture().ObjectStart(), nullptr);
    // The smallest width is what the x and z borders take up together, 1 + 3 = 4.
    EXPECT_EQ(OE::Sprites::DataUtility::GetMinSize(ref).x, 4.0f);
    EXPECT_EQ(OE::Sprites::DataUtility::GetOuterUV(ref).z, 1.0f); // no texture
    // The part of the sprite's width that its texture rect does not cover, 30 - 7 = 23.
    EXPECT_EQ(OE::Sprites::DataUtility::GetPadding(ref).z, 30.0f - 7.0f);

    sprite->GetRenderData().settingsRaw = 1; // packed tightly
    EXPECT_TRUE(ref->get_packed());
    // The same getter answered 5 above while the sprite was unpacked. A tightly packed sprite has
    // no rectangle of its own in the texture, so the getter raises instead of returning a
    // misleading one.
    EXPECT_EQ(ThrownMessage([&] { ref->get_textureRect(); }), "OndrelException: Sprite is not rectangle-packed. TextureRect is invalid.");
}
} // namespace SpriteAtlasScriptTestsDetail

namespace SpriteRendererColorScriptTestsDetail
{
namespace OE = OndrelEngine;
using ObjectModelTestSupport::ThrownMessage;
using ObjectModelTestSupport::Wrap;

// The sprite renderer's colour as scripts read and write it: straight into "m_Color"; a destroyed
// renderer raises the null-reference exception from both calls.
TEST(SpriteRendererColorScripts, ColourReachesTheRendererAndADeadOneRaises)
{
    // Declared before the wrapper, so it outlives the managed reference made below.
    ScriptHarness::Harness harness;
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
        Object::Produce(&ClassType::SpriteRenderer, &ClassType::SpriteRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    mr::Ref<OE::SpriteRenderer> ref = Wrap<OE::SpriteRenderer>(*renderer);
    EXPECT_EQ(ref->get_color().a, 1.0f) << "white by default";
    // Four different values would reveal swapped channels, and each is an exact binary fraction,
    // so comparing with equality is sound.
    ref->set_color(OE::Color{0.25f, 0.5f, 0.75f, 0.125f});
    EXPECT_EQ(renderer->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f));
    // The other direction: a change made on the native side is visible through the wrapper, which
    // therefore keeps no colour of its own.
    renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
    const OE::Color read = ref->get_color();
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.b, 0.5f);

    // The wrapper stays usable as a managed object after this; only the renderer behind it is
    // gone.
    DestroyObjectHighLevel(renderer);
    EXPECT_EQ(ThrownMessage([&] { ref->get_color(); }).substr(0, 22), "NullReferenceException");
    EXPECT_EQ(ThrownMessage([&] { ref->set_color(OE::Color{0, 0, 0, 0}); }).substr(0, 22), "NullReferenceException");
}
} // namespace SpriteRendererColorScriptTestsDetail
