/*
 * Drives the kit for the player: signs the local player in, shows the kit's own screens and turns
 * its pictures into textures. Entry points reach the kit through class getters that load the
 * framework on first need, and do without it when it is absent. The sign-in and photo handlers do
 * not touch the platform themselves; they post work through a link to the main thread, where the
 * result is stored in the platform state and then queued for managed code. Each screen has a
 * wrapper object that acts as its delegate, and focus is taken from the player while a screen is
 * up.
 */
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"

#include <cmath>

#include "Platform/GameKit/LocalGameKitState.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Not owned. While it is null, GetGameCenterPlatform falls back on the built-in instance.
GameCenterPlatform* g_InstalledPlatform = nullptr;

// The texture subsystem's codes for a picture: 32-bit colour, made from code, awake mode 4.
constexpr int kPictureFormat = 5;
constexpr int kPictureAwakeMode = 4;
constexpr int kPlaceholderSide = 76;

// Null when the texture cannot be initialised; the object already created is destroyed first so
// that it does not leak. Callers must handle null.
Texture2D* NewPictureTexture(int width, int height)
{
    Texture2D* texture = Texture2D::CreateFromCode(kPictureAwakeMode, kMemBaseObject);
    if (!texture->InitTexture(width, height, kPictureFormat, 0, 1, -1, 0, kTexDim2D))
    {
        DestroyObjectHighLevel(texture);
        return nullptr;
    }
    return texture;
}

// The cast is unchecked, so T has to be the class table that belongs to the name.
template <class T>
const T* FrameworkClass(NSBundle* bundle, const char* name)
{
    return bundle != nullptr ? static_cast<const T*>(bundle->FunctionPointerForName(name)) : nullptr;
}
} // namespace

// ---- screens ----

void AchievementWrapper::ShowAchievementsUI()
{
    const GKGameCenterViewControllerClass* controllerClass = m_Platform.ViewControllerClass();
    m_AchievementsView = controllerClass != nullptr ? controllerClass->init() : nullptr;
    if (!m_AchievementsView)
        return;
    // Closing the screen is reported to this wrapper, and that report is what dismisses the screen
    // and gives focus back.
    m_AchievementsView->SetGameCenterDelegate(this);
    m_AchievementsView->SetViewState(1);
    m_Platform.PresentFromRoot(m_AchievementsView.Get());
    m_Platform.ApplyFocus(false);
}

void AchievementWrapper::GameCenterViewControllerDidFinish(GKGameCenterViewController* controller)
{
    // ReleaseAchievementWrapper makes the platform let go of this wrapper, possibly its last
    // owner. Without this reference, m_Platform below could be read from a destroyed object; the
    // controller is held for the same reason.
    NSRef<AchievementWrapper> keep(this);
    NSRef<GKGameCenterViewController> finished(controller);
    m_Platform.ReleaseAchievementWrapper();
    // The presenter does the dismissing. With no presenter there is nothing to dismiss, but focus
    // must still return.
    if (finished && finished->PresentingViewController() != nullptr)
        finished->PresentingViewController()->DismissViewController();
    m_Platform.ApplyFocus(true);
}

void LeaderboardWrapper::ShowLeaderboardUI(const GKText& identifier, int64_t timeScope)
{
    const GKGameCenterViewControllerClass* controllerClass = m_Platform.ViewControllerClass();
    m_LeaderboardController = controllerClass != nullptr ? controllerClass->init() : nullptr;
    if (!m_LeaderboardController)
        return;
    m_LeaderboardController->SetGameCenterDelegate(this);
    m_LeaderboardController->SetViewState(0);
    if (identifier)
    {
        // Kits differ in the name of this property: the identifier is used where the controller
        // knows it, the category otherwise.
        if (m_LeaderboardController->RespondsToSelector("leaderboardIdentifier"))
            m_LeaderboardController->SetLeaderboardIdentifier(identifier);
        else
            m_LeaderboardController->SetLeaderboardCategory(identifier);
        // Applied only together with an identifier; without one the controller keeps its own
        // default scope.
        m_LeaderboardController->SetLeaderboardTimeScope(timeScope);
    }
    m_Platform.PresentFromRoot(m_LeaderboardController.Get());
    m_Platform.ApplyFocus(false);
}

void LeaderboardWrapper::GameCenterViewControllerDidFinish(GKGameCenterViewController* controller)
{
    // Holds the wrapper past its release by the platform, as in the achievements screen's handler.
    NSRef<LeaderboardWrapper> keep(this);
    NSRef<GKGameCenterViewController> finished(controller);
    m_Platform.ReleaseLeaderboardWrapper();
    if (finished && finished->PresentingViewController() != nullptr)
        finished->PresentingViewController()->DismissViewController();
    m_Platform.ApplyFocus(true);
}

// ---- the platform ----

GameCenterPlatform::GameCenterPlatform() = default;

// Uninstalls itself, so GetGameCenterPlatform never hands out a destroyed instance. Another
// installed platform is left alone.
GameCenterPlatform::~GameCenterPlatform()
{
    if (g_InstalledPlatform == this)
        g_InstalledPlatform = nullptr;
}

void GameCenterPlatform::LoadGameKit()
{
    if (m_GameKitLoaded)
        return;
    // Decided once: a framework that is missing or does not load is not asked again.
    m_GameKitLoaded = true;
    m_GameKitBundle = NSBundle::BundleWithPath(kGameKitFrameworkPath);
    if (!m_GameKitBundle || !m_GameKitBundle->Load())
    {
        // With the bundle gone the class pointers stay null, and a null class is how the rest of
        // the code recognises an absent kit.
        m_GameKitBundle.Reset();
        return;
    }
    NSBundle* bundle = m_GameKitBundle.Get();
    m_ScoreClass = FrameworkClass<GKScoreClass>(bundle, "GKScore");
    m_AchievementClass = FrameworkClass<GKAchievementClass>(bundle, "GKAchievement");
    m_AchievementDescriptionClass = FrameworkClass<GKAchievementDescriptionClass>(bundle, "GKAchievementDescription");
    m_LeaderboardClass = FrameworkClass<GKLeaderboardClass>(bundle, "GKLeaderboard");
    m_PlayerClass = FrameworkClass<GKPlayerClass>(bundle, "GKPlayer");
    m_ViewControllerClass = FrameworkClass<GKGameCenterViewControllerClass>(bundle, "GKGameCenterViewController");
    m_LocalPlayerClass = FrameworkClass<GKLocalPlayerClass>(bundle, "GKLocalPlayer");
}

// A getter whose class is null calls LoadGameKit each time, but after the first attempt that
// returns at once, so asking repeatedly on a device without the kit stays cheap.
#define ONDREL_GAMEKIT_CLASS_GETTER(Type, Member, Getter) \
    const Type* GameCenterPlatform::Getter()             \
    {                                                    \
        if (Member == nullptr)                           \
            LoadGameKit();                               \
        return Member;                                   \
    }
ONDREL_GAMEKIT_CLASS_GETTER(GKScoreClass, m_ScoreClass, ScoreClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKAchievementClass, m_AchievementClass, AchievementClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKAchievementDescriptionClass, m_AchievementDescriptionClass, AchievementDescriptionClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKLeaderboardClass, m_LeaderboardClass, LeaderboardClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKPlayerClass, m_PlayerClass, PlayerClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKGameCenterViewControllerClass, m_ViewControllerClass, ViewControllerClass)
ONDREL_GAMEKIT_CLASS_GETTER(GKLocalPlayerClass, m_LocalPlayerClass, LocalPlayerClass)
#undef ONDREL_GAMEKIT_CLASS_GETTER

NSRef<GKLocalPlayer> GameCenterPlatform::LocalPlayer()
{
    const GKLocalPlayerClass* localPlayerClass = LocalPlayerClass();
    return localPlayerClass != nullptr ? localPlayerClass->localPlayer() : nullptr;
}

GameCenterPlatformState& GameCenterPlatform::GetPlatformState()
{
    if (m_State == nullptr)
    {
        m_State = std::make_unique<GameCenterPlatformState>();
        GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
        // A domain that is already recorded is kept. It has to be there before the first direct
        // callback, which attaches to it; Authenticate therefore fetches the state before anything
        // else.
        if (queue.GetRecordedDomain() == nullptr)
            queue.RecordDomain(Scripting::GetRootDomain());
        m_State->available = LocalPlayerClass() != nullptr;
    }
    return *m_State;
}

// Callable from a kit handler on whatever thread it runs. The weak token is tested when the work
// runs, not when it is posted, so work for a platform destroyed in between does nothing. This
// relies on platforms being destroyed on the main thread, where the work runs too.
void GameCenterPlatformLink::Post(const char* what, std::function<void(GameCenterPlatform&)> work) const
{
    GetGameCenterCallbackQueue().PostToMainThread(what, [platform = m_Platform, alive = m_Alive, work = std::move(work)] {
        if (!alive.expired())
            work(*platform);
    });
}

// ---- authentication and the local player ----

void GameCenterPlatform::Authenticate()
{
    GameCenterPlatformState& state = GetPlatformState();
    NSRef<GKLocalPlayer> player = state.available ? LocalPlayer() : nullptr;
    if (!player)
    {
        // This answer and the next one are delivered directly, so the managed callback runs before
        // Authenticate returns. Only the handler's results go through the queue.
        ScriptingArgumentList arguments;
        arguments.AddInt(0);
        arguments.AddString("GameCenter is not supported");
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    if (player->IsAuthenticated())
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(1);
        arguments.AddString(nullptr);
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", arguments);
        return;
    }
    // The handler keeps no reference to the player (the player keeps the handler); the kit
    // may run it more than once, each run's work on the main thread.
    player->SetAuthenticateHandler([link = Link()](UIViewController* viewController, NSError* error) {
        // The handler's arguments are plain pointers and the work runs after it has returned, so
        // strong references carry them across.
        NSRef<UIViewController> screen(viewController);
        NSRef<NSError> failure(error);
        link.Post("the authentication", [screen, failure](GameCenterPlatform& platform) {
            platform.AuthenticateHandlerRun(screen.Get(), failure.Get());
        });
    });
}

void GameCenterPlatform::AuthenticateHandlerRun(UIViewController* viewController, NSError* error)
{
    // The kit wants its sign-in screen shown. Nothing is reported to managed code yet; a later run
    // of the handler brings the outcome.
    if (viewController != nullptr)
    {
        PresentFromRoot(viewController);
        m_AuthenticationViewShown.store(true);
        ApplyFocus(false);
        return;
    }
    // The exchange gives focus back once per screen. A run with a screen sets the flag, the next
    // run without one reads true and restores focus, and a further run reads false and leaves
    // focus alone.
    if (m_AuthenticationViewShown.exchange(false))
        ApplyFocus(true);
    NSRef<GKLocalPlayer> player = LocalPlayer();
    // Success is decided by the player's own state; an error passed alongside a signed-in player
    // is ignored.
    if (player && player->IsAuthenticated())
    {
        // Success is reported only after the photo request has finished. A failed photo does not
        // fail the sign-in: the placeholder is stored and 1 is still queued.
        player->LoadPhotoForSize(GKPhotoSizeSmall, [link = Link()](UIImage* photo, NSError* photoError) {
            NSRef<UIImage> picture(photo);
            NSRef<NSError> failure(photoError);
            link.Post("the local player's photo", [picture, failure](GameCenterPlatform& platform) {
                ScriptingObjectPtr image = platform.TextureFromPhotoResult(picture.Get(), failure.Get());
                // Stored before the callback is queued, so managed code that asks for the image
                // inside the callback finds it.
                platform.GetPlatformState().localUserImage = PPtr<Texture2D>(static_cast<Texture2D*>(Scripting::GetNativePtrFromWrapper(image)));
                GetGameCenterCallbackQueue().Queue("AuthenticateCallbackWrapper", 1, nullptr);
            });
        });
        return;
    }
    GetGameCenterCallbackQueue().Queue("AuthenticateCallbackWrapper", 0, error != nullptr ? error->LocalizedDescription().c_str() : nullptr);
}

bool GameCenterPlatform::Authenticated()
{
    if (!GetPlatformState().available)
        return false;
    NSRef<GKLocalPlayer> player = LocalPlayer();
    return player && player->IsAuthenticated();
}

std::string GameCenterPlatform::UserName()
{
    // Does not require a signed-in player: whatever alias the kit holds is returned, and an empty
    // string when there is none.
    NSRef<GKLocalPlayer> player = GetPlatformState().available ? LocalPlayer() : nullptr;
    return player && player->Alias() ? *player->Alias() : std::string();
}

std::string GameCenterPlatform::UserID()
{
    NSRef<GKLocalPlayer> player = GetPlatformState().available ? LocalPlayer() : nullptr;
    return player && player->PlayerID() ? *player->PlayerID() : std::string();
}

bool GameCenterPlatform::Underage()
{
    NSRef<GKLocalPlayer> player = GetPlatformState().available ? LocalPlayer() : nullptr;
    return player && player->IsUnderage();
}

ScriptingObjectPtr GameCenterPlatform::UserImage()
{
    GameCenterPlatformState& state = GetPlatformState();
    if (Authenticated())
        if (Texture2D* image = state.localUserImage)
            return Scripting::GetOrCreateWrapperForObject(image);
    // A new placeholder each time: the earlier ones go with the unused assets.
    ScriptingObjectPtr placeholder = CreatePlaceholderUserImage();
    // Replaces the stored reference even when it held a photo; the photo loaded after a sign-in
    // replaces it in turn.
    state.localUserImage = PPtr<Texture2D>(static_cast<Texture2D*>(Scripting::GetNativePtrFromWrapper(placeholder)));
    return placeholder;
}

// ---- pictures ----

ScriptingObjectPtr GameCenterPlatform::CreatePlaceholderUserImage()
{
    Texture2D* texture = NewPictureTexture(kPlaceholderSide, kPlaceholderSide);
    return texture != nullptr ? Scripting::GetOrCreateWrapperForObject(texture) : nullptr;
}

ScriptingObjectPtr GameCenterPlatform::TextureFromUIImage(UIImage* image)
{
    const CGSize size = image != nullptr ? image->Size() : CGSize{};
    const double width = std::trunc(size.width);
    const double height = std::trunc(size.height);
    const std::vector<uint8_t> png = UIImagePNGRepresentation(image);
    uint32_t encodedWidth = 0;
    uint32_t encodedHeight = 0;
    // The size is in points but the encoded data is in pixels, so both are checked: 100 points at
    // scale 3 encode as 300 pixels.
    const bool encodedTooLarge = ReadPngHeaderSize(png, encodedWidth, encodedHeight) && (encodedWidth > kMaxPictureSide || encodedHeight > kMaxPictureSide);
    // Written as "not in range" because comparisons with NaN are false, so a NaN size is refused
    // too. Passing this test is also what makes the conversion to int below well defined.
    if (!(width >= 1.0 && height >= 1.0 && width <= kMaxPictureSide && height <= kMaxPictureSide) || encodedTooLarge)
    {
        WarningString(Format("Game Center: a picture of %.0f x %.0f points has no pixels or more than %d on a side; the placeholder stands in.",
            std::isfinite(width) ? width : 0.0, std::isfinite(height) ? height : 0.0, kMaxPictureSide));
        return CreatePlaceholderUserImage();
    }
    Texture2D* texture = NewPictureTexture(static_cast<int>(width), static_cast<int>(height));
    if (texture == nullptr)
        return CreatePlaceholderUserImage();
    DecodeImageToTextureAndApply(*texture, png.data(), static_cast<uint32_t>(png.size()), false, false);
    return Scripting::GetOrCreateWrapperForObject(texture);
}

// A photo that arrives together with an error is still used. An error alone gives the placeholder
// without the warning that a missing picture would log.
ScriptingObjectPtr GameCenterPlatform::TextureFromPhotoResult(UIImage* photo, NSError* error)
{
    if (error != nullptr && photo == nullptr)
        return CreatePlaceholderUserImage();
    return TextureFromUIImage(photo);
}

// ---- the application ----

void GameCenterPlatform::PresentFromRoot(UIViewController* controller)
{
    // A host hook, when set, replaces the shell's controller. With no root or no controller
    // nothing is presented and nothing is logged.
    UIViewController* root = m_Host.rootViewController != nullptr ? m_Host.rootViewController() : Shell::GetAppRootViewController();
    if (root != nullptr && controller != nullptr)
        root->PresentViewController(controller);
}

void GameCenterPlatform::ApplyFocus(bool focused)
{
    if (m_Host.applyApplicationFocus != nullptr)
        m_Host.applyApplicationFocus(focused);
    else
        SetPlayerFocus(focused);
}

// ---- screens ----

void GameCenterPlatform::ShowAchievementsUI()
{
    if (!m_AchievementWrapper)
        m_AchievementWrapper = MakeNSRef<AchievementWrapper>(*this);
    // A local reference, because the delegate's finish handler drops the platform's own and could
    // run while the wrapper is still showing the screen.
    NSRef<AchievementWrapper> wrapper = m_AchievementWrapper;
    wrapper->ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    // No leaderboard chosen: the all-time scope is passed but not applied.
    ShowSpecificLeaderboardUI(GKText(), 2);
}

void GameCenterPlatform::ShowSpecificLeaderboardUI(const GKText& identifier, int32_t timeScope)
{
    if (!m_LeaderboardWrapper)
        m_LeaderboardWrapper = MakeNSRef<LeaderboardWrapper>(*this);
    NSRef<LeaderboardWrapper> wrapper = m_LeaderboardWrapper;
    wrapper->ShowLeaderboardUI(identifier, timeScope);
}

// ---- process-wide ----

GameCenterPlatform& GetGameCenterPlatform()
{
    if (g_InstalledPlatform != nullptr)
        return *g_InstalledPlatform;
    // Made on first need and never deleted, so no destructor runs at process exit while kit
    // handlers may still hold links to it.
    static GameCenterPlatform* s_Platform = new GameCenterPlatform();
    return *s_Platform;
}

// The caller keeps ownership and must keep the platform alive while it is installed. Null brings
// the built-in instance back.
void SetGameCenterPlatform(GameCenterPlatform* platform)
{
    g_InstalledPlatform = platform;
}

std::vector<std::string> GameCenterStringArray(ScriptingArrayPtr array)
{
    std::vector<std::string> texts;
    const size_t count = Scripting::GetArrayLengthOrZero(array);
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr element = static_cast<ScriptingStringPtr>(*Scripting::GetArrayElementPtr(array, i));
        // A null element becomes an empty string instead of being skipped, so indices match the
        // managed array: "a", null, "b" gives "a", "", "b".
        texts.push_back(element != nullptr ? std::string(Scripting::StringToCoreString(element).c_str()) : std::string());
    }
    return texts;
}

// A text that is not set stays a null reference and does not become an empty managed string.
ScriptingStringPtr GameCenter::NewStringOrNull(const GKText& text)
{
    return text ? Scripting::NewString(text->c_str()) : nullptr;
}

// Never returns null, so the result can go straight into a %s format. It points into the given
// text and is valid only as long as that text lives unchanged.
const char* GameCenter::TextOrNull(const GKText& text)
{
    return text ? text->c_str() : "(null)";
}
