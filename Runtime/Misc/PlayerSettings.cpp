#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>
#include <type_traits>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/Cursor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
const bool kPlayerSettingsAttached = AttachClassImplementation(ClassType::PlayerSettings,
    ClassImplementation{&PlayerSettings::Produce, static_cast<int32_t>(sizeof(PlayerSettings)), &PlayerSettings::InitializeClass,
        &PlayerSettings::PostInitializeClass, &PlayerSettings::CleanupClass});

int QueryPlayerSettingsColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->m_ActiveColorSpace : -1;
}

void ApplyDefaultCursor(const PlayerSettings& settings)
{
    Cursor::SetDefaultCursor(settings.m_DefaultCursor.Dereference(), settings.m_CursorHotspot.x, settings.m_CursorHotspot.y);
}

template<class T>
T ClampValue(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace

ColorRGBAf SplashScreenSettings::DefaultBackgroundColor()
{
    return ColorRGBAf(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 255.0f / 255.0f);
}

void SplashScreenSettings::Reset()
{
    m_BackgroundColor = DefaultBackgroundColor();
    m_OverlayOpacity = 1.0f;
    m_Animation = 1;
    m_LogoStyle = 1;
    m_DrawMode = 0;
    m_BackgroundAnimationZoom = 1.0f;
    m_LogoAnimationZoom = 1.0f;
    m_BackgroundLandscapeAspect = 1.0f;
    m_BackgroundPortraitAspect = 1.0f;
    m_BackgroundLandscapeUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    m_BackgroundPortraitUvs = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<SplashScreenLogo>().swap(m_Logos);
    m_BackgroundLandscape = Texture2DPPtr();
    m_BackgroundPortrait = Texture2DPPtr();
}

float SplashScreenSettings::GetOverlayOpacity() const
{
    return std::max(0.0f, m_OverlayOpacity);
}

template<class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, logo, "logo");
    TransferField(transfer, duration, "duration");
    transfer.Align();
}

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // Stored kinds 1 to 4 first, "Others" (kind 0) last.
    TransferField(transfer, m_Ratios[1], "4:3");
    TransferField(transfer, m_Ratios[2], "5:4");
    TransferField(transfer, m_Ratios[3], "16:10");
    TransferField(transfer, m_Ratios[4], "16:9");
    TransferField(transfer, m_Ratios[0], "Others");
    transfer.Align();
}

template<class TransferFunction>
void VRCardboardSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, depthFormat, "depthFormat");
    transfer.Align();
    TransferField(transfer, enableTransitionView, "enableTransitionView");
}

template<class TransferFunction>
void VRDaydreamSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, depthFormat, "depthFormat");
    TransferField(transfer, useSustainedPerformanceMode, "useSustainedPerformanceMode");
    TransferField(transfer, enableVideoLayer, "enableVideoLayer");
    TransferField(transfer, useProtectedVideoMemory, "useProtectedVideoMemory");
    transfer.Align();
    TransferField(transfer, minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
    TransferField(transfer, maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
}

template<class TransferFunction>
void VRHoloLensSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, depthFormat, "depthFormat");
    TransferField(transfer, depthBufferSharingEnabled, "depthBufferSharingEnabled");
}

template<class TransferFunction>
void VROculusSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, sharedDepthBuffer, "sharedDepthBuffer");
    TransferField(transfer, dashSupport, "dashSupport");
    transfer.Align();
}

template<class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, none, "none");
    transfer.Align();
    TransferField(transfer, cardboard, "cardboard");
    transfer.Align();
    TransferField(transfer, daydream, "daydream");
    transfer.Align();
    TransferField(transfer, hololens, "hololens");
    transfer.Align();
    TransferField(transfer, oculus, "oculus");
    transfer.Align();
}

PlayerSettings::PlayerSettings(MemLabelId label)
    : GlobalGameManager(label), m_CompanyName(label), m_ProductName(label), m_MacAppStoreCategory(label), m_BundleVersion(label),
      m_CloudProjectId(label), m_ProjectName(label), m_OrganizationId(label), m_AbsoluteURL(label)
{
    m_SplashScreen.m_Owner = this;
    // A new object holds the values Reset gives, so that data read without a reset sees them too.
    Reset();
}

PlayerSettings::~PlayerSettings()
{
}

Object* PlayerSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(PlayerSettings, label)(label);
}

const TypeRecord* PlayerSettings::GetType() const
{
    return &ClassType::PlayerSettings;
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    m_AndroidProfiler = false;
    m_AndroidFilterTouchesWhenObscured = false;
    m_DefaultScreenOrientation = 4;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    m_DefaultCursor = Texture2DPPtr();
    m_CursorHotspot = {0.0f, 0.0f};
    m_SplashScreen.Reset();
    m_VirtualRealitySplashScreen = Texture2DPPtr();
    m_HolographicTrackingLossScreen = Texture2DPPtr();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_StackTraceTypes.resize(kStackTraceTypeCount, 1);
    m_IosShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_TizenShowActivityIndicatorOnLoading = -1;
    m_IosAppInBackgroundBehavior = 0;
    m_DisplayResolutionDialog = 1;
    m_IosAllowHTTPDownload = true;
    m_AllowedAutorotateToPortrait = true;
    m_AllowedAutorotateToPortraitUpsideDown = true;
    m_AllowedAutorotateToLandscapeRight = true;
    m_AllowedAutorotateToLandscapeLeft = true;
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_PreserveFramebufferAlpha = false;
    m_DisableDepthAndStencilBuffers = false;
    m_AndroidBlitType = 0;
    m_DefaultIsFullScreen = true;
    m_DefaultIsNativeResolution = true;
    m_MacRetinaSupport = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_MuteOtherAudioSources = false;
    m_PrepareIOSForRecording = false;
    m_ForceIOSSpeakersWhenRecording = false;
    m_DeferSystemGesturesMode = 0;
    m_HideHomeButton = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_ResizableWindow = false;
    m_UseMacAppStoreValidation = false;
    m_MacAppStoreCategory = "public.app-category.games";
    m_GpuSkinning = false;
    m_GraphicsJobs = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = true;
    m_AllowFullscreenSwitch = true;
    m_GraphicsJobMode = 0;
    m_MacFullscreenMode = 2;
    m_D3d11FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_MetalFramebufferOnly = false;
    m_N3dsDisableStereoscopicView = false;
    m_N3dsEnableSharedListOpt = true;
    m_N3dsEnableVSync = false;
    m_XboxOneResolution = 0;
    m_XboxOneSResolution = 0;
    m_XboxOneXResolution = 3;
    m_XboxOneMonoLoggingLevel = 0;
    m_XboxOneLoggingLevel = 1;
    m_XboxOneDisableEsram = false;
    m_XboxOnePresentImmediateThreshold = 0;
    m_VideoMemoryForVertexBuffers = 0;
    m_Psp2PowerMode = 0;
    m_Psp2AcquireBGM = true;
    m_WiiUTVResolution = 0;
    m_WiiUGamePadMSAA = 1;
    m_WiiUSupportsNunchuk = false;
    m_WiiUSupportsClassicController = false;
    m_WiiUSupportsBalanceBoard = false;
    m_WiiUSupportsMotionPlus = false;
    m_WiiUSupportsProController = false;
    m_WiiUAllowScreenCapture = true;
    m_WiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    m_BundleVersion = "1.0";
    std::vector<PPtr<Object>>().swap(m_PreloadedAssets);
    m_MetroInputSource = 0;
    m_WsaTransparentSwapchain = false;
    m_HolographicPauseOnTrackingLoss = true;
    m_XboxOneDisableKinectGpuReservation = false;
    m_XboxOneEnable7thCore = false;
    m_VRSettings = VRSettings();
    m_ProtectGraphicsMemory = false;
    m_UseHDRDisplay = false;
    m_ColorGamuts.assign(1, 0);
    m_TargetPixelDensity = 0;
    m_ResolutionScalingMode = 0;
    m_AndroidSupportedAspectRatio = 1;
    m_AndroidMaxAspectRatio = 2.1f;
    m_CloudEnabled = false;
    m_EnableNativePlatformBackendsForNewInputSystem = false;
    m_DisableOldInputManagerSupport = false;
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_ActiveColorSpace = ClampValue(m_ActiveColorSpace, 0, 1);
    m_TargetPixelDensity = ClampValue(m_TargetPixelDensity, 30, 1000);
    m_StackTraceTypes.resize(kStackTraceTypeCount, 1);
    for (int32_t& level : m_StackTraceTypes)
        level = ClampValue(level, 0, 2);
    m_XboxOnePresentImmediateThreshold = std::min(m_XboxOnePresentImmediateThreshold, 100u);
}

void PlayerSettings::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    if ((mode == 1 || mode == 2) && GetGfxDevice() != nullptr)
        ApplyDefaultCursor(*this);
    for (int i = 0; i < kStackTraceTypeCount; ++i)
    {
        const int level = static_cast<size_t>(i) < m_StackTraceTypes.size() ? ClampValue(m_StackTraceTypes[static_cast<size_t>(i)], 0, 2) : 1;
        SetStackTraceLogType(static_cast<LogType>(i), level);
    }
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return m_AllowedAutorotateToPortrait;
        case 1: return m_AllowedAutorotateToPortraitUpsideDown;
        case 2: return m_AllowedAutorotateToLandscapeRight;
        case 3: return m_AllowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

void PlayerSettings::InitializeClass()
{
    // Files written under the fields' former names still read.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterAllowNameConversion("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterAllowNameConversion("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterAllowNameConversion("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
    SetActiveColorSpaceQuery(&QueryPlayerSettingsColorSpace);
}

void PlayerSettings::PostInitializeClass()
{
    if (const PlayerSettings* settings = GetPlayerSettingsIfExists())
        ApplyDefaultCursor(*settings);
}

void PlayerSettings::CleanupClass()
{
    SetActiveColorSpaceQuery(nullptr);
}

template<class TransferFunction>
void PlayerSettings::TransferSplashScreen(TransferFunction& transfer)
{
    SplashScreenSettings& splash = m_SplashScreen;
    TransferField(transfer, splash.m_BackgroundColor, "m_SplashScreenBackgroundColor", kMetaVectorValue);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        // Projects made before version 13 stored the old default colour; it reads as the new one.
        const ColorRGBAf oldDefault(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 255.0f / 255.0f);
        const ColorRGBAf& color = splash.m_BackgroundColor;
        if (transfer.IsVersionSmallerOrEqual(12) && color.r == oldDefault.r && color.g == oldDefault.g && color.b == oldDefault.b &&
            color.a == oldDefault.a)
            splash.m_BackgroundColor = SplashScreenSettings::DefaultBackgroundColor();
    }
    TransferField(transfer, splash.m_OverlayOpacity, "m_SplashScreenOverlayOpacity");
    TransferField(transfer, splash.m_Animation, "m_SplashScreenAnimation");
    TransferField(transfer, splash.m_LogoStyle, "m_SplashScreenLogoStyle");
    TransferField(transfer, splash.m_DrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    TransferField(transfer, splash.m_BackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    TransferField(transfer, splash.m_LogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    TransferField(transfer, splash.m_BackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    TransferField(transfer, splash.m_BackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    TransferField(transfer, splash.m_BackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    TransferField(transfer, splash.m_BackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    TransferAlignedArray(transfer, splash.m_Logos, "m_SplashScreenLogos");
    TransferField(transfer, splash.m_BackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    TransferField(transfer, splash.m_BackgroundPortrait, "m_SplashScreenBackgroundPortrait");
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kVersion);

    TransferField(transfer, m_ProductGUID, "productGUID");
    TransferField(transfer, m_AndroidProfiler, "AndroidProfiler");
    TransferField(transfer, m_AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Align();
    TransferField(transfer, m_DefaultScreenOrientation, "defaultScreenOrientation");
    TransferField(transfer, m_TargetDevice, "targetDevice");
    TransferField(transfer, m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    TransferField(transfer, m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    TransferField(transfer, m_CompanyName, "companyName");
    TransferField(transfer, m_ProductName, "productName");
    TransferField(transfer, m_DefaultCursor, "defaultCursor");
    TransferField(transfer, m_CursorHotspot, "cursorHotspot", kMetaVectorValue);

    TransferSplashScreen(transfer);
    TransferField(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");

    TransferField(transfer, m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    TransferField(transfer, m_DefaultScreenWidth, "defaultScreenWidth");
    TransferField(transfer, m_DefaultScreenHeight, "defaultScreenHeight");
    TransferField(transfer, m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    TransferField(transfer, m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    TransferField(transfer, m_StereoRenderingPath, "m_StereoRenderingPath");
    TransferField(transfer, m_ActiveColorSpace, "m_ActiveColorSpace");
    TransferField(transfer, m_MTRendering, "m_MTRendering");
    // The companion flag: by name in converting reads; in streamed reads it is the byte that
    // follows "m_MTRendering" inside its padding (zero in data this system writes).
    if constexpr (TransferFunction::IsReading())
        TransferField(transfer, m_MobileMTRenderingBaked, "mobileMTRenderingBaked");
    transfer.Align();
    TransferAlignedArray(transfer, m_StackTraceTypes, "m_StackTraceTypes");
    TransferField(transfer, m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    TransferField(transfer, m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    TransferField(transfer, m_TizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    TransferField(transfer, m_IosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    TransferField(transfer, m_DisplayResolutionDialog, "displayResolutionDialog");
    TransferField(transfer, m_IosAllowHTTPDownload, "iosAllowHTTPDownload");
    TransferField(transfer, m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    TransferField(transfer, m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    TransferField(transfer, m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    TransferField(transfer, m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    TransferField(transfer, m_UseOSAutorotation, "useOSAutorotation");
    TransferField(transfer, m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    TransferField(transfer, m_PreserveFramebufferAlpha, "preserveFramebufferAlpha");
    TransferField(transfer, m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    TransferField(transfer, m_AndroidBlitType, "androidBlitType");
    transfer.Align();
    TransferField(transfer, m_DefaultIsFullScreen, "defaultIsFullScreen");
    TransferField(transfer, m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    TransferField(transfer, m_MacRetinaSupport, "macRetinaSupport");
    TransferField(transfer, m_RunInBackground, "runInBackground");
    TransferField(transfer, m_CaptureSingleScreen, "captureSingleScreen");
    TransferField(transfer, m_MuteOtherAudioSources, "muteOtherAudioSources");
    TransferField(transfer, m_PrepareIOSForRecording, "Prepare IOS For Recording");
    TransferField(transfer, m_ForceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    TransferField(transfer, m_DeferSystemGesturesMode, "deferSystemGesturesMode");
    TransferField(transfer, m_HideHomeButton, "hideHomeButton");
    TransferField(transfer, m_SubmitAnalytics, "submitAnalytics");
    TransferField(transfer, m_UsePlayerLog, "usePlayerLog");
    TransferField(transfer, m_BakeCollisionMeshes, "bakeCollisionMeshes");
    TransferField(transfer, m_ForceSingleInstance, "forceSingleInstance");
    TransferField(transfer, m_ResizableWindow, "resizableWindow");
    TransferField(transfer, m_UseMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Align();
    TransferField(transfer, m_MacAppStoreCategory, "macAppStoreCategory");
    TransferField(transfer, m_GpuSkinning, "gpuSkinning");
    TransferField(transfer, m_GraphicsJobs, "graphicsJobs");
    TransferField(transfer, m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    TransferField(transfer, m_XboxEnableAvatar, "xboxEnableAvatar");
    TransferField(transfer, m_XboxEnableKinect, "xboxEnableKinect");
    TransferField(transfer, m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    TransferField(transfer, m_XboxEnableFitness, "xboxEnableFitness");
    TransferField(transfer, m_VisibleInBackground, "visibleInBackground");
    TransferField(transfer, m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    TransferField(transfer, m_GraphicsJobMode, "graphicsJobMode");
    TransferField(transfer, m_MacFullscreenMode, "macFullscreenMode");
    // Mode 0 is no longer offered; it stands for 1, whichever way the value just went.
    if (m_MacFullscreenMode == 0)
        m_MacFullscreenMode = 1;
    TransferField(transfer, m_D3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    TransferField(transfer, m_XboxSpeechDB, "xboxSpeechDB");
    TransferField(transfer, m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    TransferField(transfer, m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    TransferField(transfer, m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    TransferField(transfer, m_MetalFramebufferOnly, "metalFramebufferOnly");
    TransferField(transfer, m_N3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    TransferField(transfer, m_N3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    TransferField(transfer, m_N3dsEnableVSync, "n3dsEnableVSync");
    TransferField(transfer, m_XboxOneResolution, "xboxOneResolution");
    TransferField(transfer, m_XboxOneSResolution, "xboxOneSResolution");
    TransferField(transfer, m_XboxOneXResolution, "xboxOneXResolution");
    TransferField(transfer, m_XboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    TransferField(transfer, m_XboxOneLoggingLevel, "xboxOneLoggingLevel");
    TransferField(transfer, m_XboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    TransferField(transfer, m_XboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    TransferField(transfer, m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    TransferField(transfer, m_Psp2PowerMode, "psp2PowerMode");
    TransferField(transfer, m_Psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    TransferField(transfer, m_WiiUTVResolution, "wiiUTVResolution");
    TransferField(transfer, m_WiiUGamePadMSAA, "wiiUGamePadMSAA");
    TransferField(transfer, m_WiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    TransferField(transfer, m_WiiUSupportsClassicController, "wiiUSupportsClassicController");
    TransferField(transfer, m_WiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    TransferField(transfer, m_WiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    TransferField(transfer, m_WiiUSupportsProController, "wiiUSupportsProController");
    TransferField(transfer, m_WiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    TransferField(transfer, m_WiiUControllerCount, "wiiUControllerCount");
    TransferField(transfer, m_SupportedAspectRatios, "m_SupportedAspectRatios");
    TransferField(transfer, m_BundleVersion, "bundleVersion");
    TransferAlignedArray(transfer, m_PreloadedAssets, "preloadedAssets");
    TransferField(transfer, m_MetroInputSource, "metroInputSource");
    TransferField(transfer, m_WsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    TransferField(transfer, m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    TransferField(transfer, m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    TransferField(transfer, m_XboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    TransferField(transfer, m_VRSettings, "vrSettings");
    transfer.Align();
    TransferField(transfer, m_ProtectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    TransferField(transfer, m_UseHDRDisplay, "useHDRDisplay");
    transfer.Align();
    TransferAlignedArray(transfer, m_ColorGamuts, "m_ColorGamuts");
    TransferField(transfer, m_TargetPixelDensity, "targetPixelDensity");
    TransferField(transfer, m_ResolutionScalingMode, "resolutionScalingMode");
    TransferField(transfer, m_AndroidSupportedAspectRatio, "androidSupportedAspectRatio");
    TransferField(transfer, m_AndroidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    TransferField(transfer, m_CloudProjectId, "cloudProjectId");
    TransferField(transfer, m_ProjectName, "projectName");
    TransferField(transfer, m_OrganizationId, "organizationId");
    TransferField(transfer, m_CloudEnabled, "cloudEnabled");
    TransferField(transfer, m_EnableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    TransferField(transfer, m_DisableOldInputManagerSupport, "disableOldInputManagerSupport");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetGameManager(kPlayerSettingsIndex));
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return GetGameManagerIfExistsAs<PlayerSettings>(kPlayerSettingsIndex, ClassType::PlayerSettings);
}

ScriptingObjectPtr PlayerSettingsBindings::Application_Get_AbsoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return mirrak_string_new(settings != nullptr ? settings->GetAbsoluteURL().c_str() : "");
}
