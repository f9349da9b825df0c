// PlayerSettings: the project-wide manager in slot 0 that carries the settings of the built player
// (names, screen size and orientations, rendering options, the splash screen, per-device VR
// settings, audio-session options, stack-trace levels). The player changes it only through the
// consistency repairs after loading; engine code reads its fields directly. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/GUID.h"

using Texture2DPPtr = NamedPPtr<"Texture2D">;
using SpritePPtr = NamedPPtr<"Sprite">;

struct SplashScreenLogo
{
    SpritePPtr logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings;

// The splash-screen description, stored inline among the player settings' fields. The
// splash-screen drawing reads it through the accessors and the plain fields.
struct SplashScreenSettings
{
    ColorRGBAf m_BackgroundColor;
    float m_OverlayOpacity = 1.0f;
    int32_t m_Animation = 1;
    int32_t m_LogoStyle = 1;
    int32_t m_DrawMode = 0;
    float m_BackgroundAnimationZoom = 1.0f;
    float m_LogoAnimationZoom = 1.0f;
    float m_BackgroundLandscapeAspect = 1.0f;
    float m_BackgroundPortraitAspect = 1.0f;
    Rectf m_BackgroundLandscapeUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    Rectf m_BackgroundPortraitUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<SplashScreenLogo> m_Logos;
    Texture2DPPtr m_BackgroundLandscape;
    Texture2DPPtr m_BackgroundPortrait;
    PlayerSettings* m_Owner = nullptr;

    // The background colour of a new project: (35, 31, 32, 255) / 255.
    static ColorRGBAf DefaultBackgroundColor();
    void Reset();

    float GetBackgroundLandscapeAspect() const { return m_BackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_BackgroundPortraitAspect; }
    // Never below 0 (a NaN reads as 0).
    float GetOverlayOpacity() const;
    const Rectf& GetBackgroundLandscapeUvs() const { return m_BackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_BackgroundPortraitUvs; }
    // Texture instance ids.
    int32_t GetBackgroundLandscape() const { return m_BackgroundLandscape.instanceID; }
    int32_t GetBackgroundPortrait() const { return m_BackgroundPortrait.instanceID; }
};

// Screen aspect ratios the player accepts, indexed by aspect kind: 0 "Others", 1 "4:3",
// 2 "5:4", 3 "16:10", 4 "16:9".
struct AspectRatios
{
    bool m_Ratios[5] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Per-device virtual-reality settings.
struct VRDeviceNone
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

struct VRCardboardSettings
{
    int32_t depthFormat = 0;
    bool enableTransitionView = false;

    static const char* GetTypeString() { return "Google"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VRDaydreamSettings
{
    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;
    bool enableVideoLayer = false;
    bool useProtectedVideoMemory = false;
    int32_t minimumSupportedHeadTracking = 0;
    int32_t maximumSupportedHeadTracking = 1;

    static const char* GetTypeString() { return "Google"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VRHoloLensSettings
{
    int32_t depthFormat = 1;
    bool depthBufferSharingEnabled = false;

    static const char* GetTypeString() { return "HoloLens"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VROculusSettings
{
    bool sharedDepthBuffer = false;
    bool dashSupport = false;

    static const char* GetTypeString() { return "Oculus"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VRSettings
{
    VRDeviceNone none;
    VRCardboardSettings cardboard;
    VRDaydreamSettings daydream;
    VRHoloLensSettings hololens;
    VROculusSettings oculus;

    static const char* GetTypeString() { return "VRSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings final : public GlobalGameManager
{
public:
    static constexpr int kStackTraceTypeCount = 6;
    static constexpr int kVersion = 14;

    explicit PlayerSettings(MemLabelId label);
    ~PlayerSettings() override;

    const TypeRecord* GetType() const override;
    // Sets the default cursor (load modes 1 and 2 once a graphics device exists) and the six
    // stack-trace levels of the log.
    void AfterLoad(int mode) override;
    // Silent repairs: colour space 0..1, pixel density 30..1000, exactly six stack-trace levels
    // of 0..2 (missing ones 1), the present-immediately threshold at most 100.
    void CheckConsistency() override;
    void Reset() override;
    void ResetFromSiblings() override {}

    // The autorotation flag of orientation 0 (portrait) to 3 (landscape left); any other value
    // logs "orientation out of range" and answers false.
    bool GetAutoRotationAllowed(int orientation) const;
    bool GetMobileMTRenderingBaked() const { return m_MobileMTRenderingBaked; }
    // Whether the game keeps running while not focused. Stored only: on this platform the player
    // runs in the background as the system allows either way.
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool value) { m_RunInBackground = value; }
    const core::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    SplashScreenSettings& GetSplashScreen() { return m_SplashScreen; }
    const SplashScreenSettings& GetSplashScreen() const { return m_SplashScreen; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class callbacks: the stored-name renames and the colour-space query; the default cursor
    // once graphics exist; removal of the query.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(PlayerSettings)

    // The stored fields, in stored order. Engine code reads them directly; only the transfers and
    // the repairs above write them.
    GUID m_ProductGUID;
    bool m_AndroidProfiler = false;
    bool m_AndroidFilterTouchesWhenObscured = false;
    int32_t m_DefaultScreenOrientation = 4; // 0 to 3 a fixed orientation, 4 automatic rotation
    int32_t m_TargetDevice = 2;
    bool m_UseOnDemandResources = false;
    int32_t m_AccelerometerFrequency = 60; // updates per second; 0 or less leaves the sensor off
    core::string m_CompanyName;
    core::string m_ProductName;
    Texture2DPPtr m_DefaultCursor;
    Vector2f m_CursorHotspot = {0.0f, 0.0f};
    SplashScreenSettings m_SplashScreen;
    Texture2DPPtr m_VirtualRealitySplashScreen;
    Texture2DPPtr m_HolographicTrackingLossScreen;
    int32_t m_DefaultScreenWidth = 1024;
    int32_t m_DefaultScreenHeight = 768;
    int32_t m_DefaultScreenWidthWeb = 960;
    int32_t m_DefaultScreenHeightWeb = 600;
    int32_t m_StereoRenderingPath = 0;
    int32_t m_ActiveColorSpace = 0; // 0 gamma, 1 linear
    bool m_MTRendering = true;
    std::vector<int32_t> m_StackTraceTypes; // per log type: 0 none, 1 script only, 2 full
    int32_t m_IosShowActivityIndicatorOnLoading = -1;
    int32_t m_AndroidShowActivityIndicatorOnLoading = -1;
    int32_t m_TizenShowActivityIndicatorOnLoading = -1;
    int32_t m_IosAppInBackgroundBehavior = 0;
    int32_t m_DisplayResolutionDialog = 1;
    bool m_IosAllowHTTPDownload = true;
    bool m_AllowedAutorotateToPortrait = true;
    bool m_AllowedAutorotateToPortraitUpsideDown = true;
    bool m_AllowedAutorotateToLandscapeRight = true;
    bool m_AllowedAutorotateToLandscapeLeft = true;
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = true;
    bool m_PreserveFramebufferAlpha = false;
    bool m_DisableDepthAndStencilBuffers = false;
    int32_t m_AndroidBlitType = 0;
    bool m_DefaultIsFullScreen = true;
    bool m_DefaultIsNativeResolution = true;
    bool m_MacRetinaSupport = true;
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_MuteOtherAudioSources = false;
    bool m_PrepareIOSForRecording = false;
    bool m_ForceIOSSpeakersWhenRecording = false;
    int32_t m_DeferSystemGesturesMode = 0;
    bool m_HideHomeButton = false;
    bool m_SubmitAnalytics = true;
    bool m_UsePlayerLog = true;
    bool m_BakeCollisionMeshes = false;
    bool m_ForceSingleInstance = false;
    bool m_ResizableWindow = false;
    bool m_UseMacAppStoreValidation = false;
    core::string m_MacAppStoreCategory;
    bool m_GpuSkinning = false;
    bool m_GraphicsJobs = false;
    bool m_XboxPIXTextureCapture = false;
    bool m_XboxEnableAvatar = false;
    bool m_XboxEnableKinect = false;
    bool m_XboxEnableKinectAutoTracking = false;
    bool m_XboxEnableFitness = false;
    bool m_VisibleInBackground = true;
    bool m_AllowFullscreenSwitch = true;
    int32_t m_GraphicsJobMode = 0;
    int32_t m_MacFullscreenMode = 2; // a 0 becomes 1 after every transfer
    int32_t m_D3d11FullscreenMode = 1;
    uint32_t m_XboxSpeechDB = 0;
    bool m_XboxEnableHeadOrientation = false;
    bool m_XboxEnableGuest = false;
    bool m_XboxEnablePIXSampling = false;
    bool m_MetalFramebufferOnly = false;
    bool m_N3dsDisableStereoscopicView = false;
    bool m_N3dsEnableSharedListOpt = true;
    bool m_N3dsEnableVSync = false;
    int32_t m_XboxOneResolution = 0;
    int32_t m_XboxOneSResolution = 0;
    int32_t m_XboxOneXResolution = 3;
    int32_t m_XboxOneMonoLoggingLevel = 0;
    int32_t m_XboxOneLoggingLevel = 1;
    bool m_XboxOneDisableEsram = false;
    uint32_t m_XboxOnePresentImmediateThreshold = 0;
    int32_t m_VideoMemoryForVertexBuffers = 0;
    int32_t m_Psp2PowerMode = 0;
    bool m_Psp2AcquireBGM = true;
    int32_t m_WiiUTVResolution = 0;
    int32_t m_WiiUGamePadMSAA = 1;
    bool m_WiiUSupportsNunchuk = false;
    bool m_WiiUSupportsClassicController = false;
    bool m_WiiUSupportsBalanceBoard = false;
    bool m_WiiUSupportsMotionPlus = false;
    bool m_WiiUSupportsProController = false;
    bool m_WiiUAllowScreenCapture = true;
    int32_t m_WiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    core::string m_BundleVersion;
    std::vector<PPtr<Object>> m_PreloadedAssets;
    int32_t m_MetroInputSource = 0;
    bool m_WsaTransparentSwapchain = false;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool m_XboxOneDisableKinectGpuReservation = false;
    bool m_XboxOneEnable7thCore = false;
    VRSettings m_VRSettings;
    bool m_ProtectGraphicsMemory = false;
    bool m_UseHDRDisplay = false;
    std::vector<int32_t> m_ColorGamuts; // preferred colour gamuts, in order
    int32_t m_TargetPixelDensity = 0;
    int32_t m_ResolutionScalingMode = 0;
    int32_t m_AndroidSupportedAspectRatio = 1;
    float m_AndroidMaxAspectRatio = 2.1f;
    core::string m_CloudProjectId;
    core::string m_ProjectName;
    core::string m_OrganizationId;
    bool m_CloudEnabled = false;
    bool m_EnableNativePlatformBackendsForNewInputSystem = false;
    bool m_DisableOldInputManagerSupport = false;

private:
    template<class TransferFunction>
    void TransferSplashScreen(TransferFunction& transfer);

    bool m_MobileMTRenderingBaked = false; // read-only companion of m_MTRendering
    core::string m_AbsoluteURL;            // never set in the player; stays empty
};

// The manager in slot 0 without a class check (null before the managers load); the IfExists
// form also checks the class.
PlayerSettings* GetPlayerSettings();
PlayerSettings* GetPlayerSettingsIfExists();

// The native of "OndrelEngine.Application::get_absoluteURL": the player settings' absolute URL
// (empty) as a managed string.
namespace PlayerSettingsBindings
{
ScriptingObjectPtr Application_Get_AbsoluteURL();
} // namespace PlayerSettingsBindings
