/*
 * Holds the fixed table of native calls that the managed API expects and, beside it, a slot per
 * call for the routine that registers it. Binding files attach their routines by name from static
 * initialisers; the name is looked up in the table and its index picks the slot. Later one pass
 * over the slots runs the attached routines in table order. The name table and the single list
 * object are both ready before any static initialiser runs, which this scheme depends on. The pass
 * must come after all attaches, since it sees only the slots filled by then.
 */
#include "Runtime/Scripting/ScriptingInternalCalls.h"

#include <cstring>

#include "Runtime/Core/String.h"
#include "Runtime/Logging/LogAssert.h"

// X(managed class, method), in registration order.
#define ONDREL_INTERNAL_CALLS(X) \
    X("OndrelEngine.Animation", "PlayDefaultAnimation") \
    X("OndrelEngine.Animation", "get_isPlaying") \
    X("OndrelEngine.Animation", "GetClipCount") \
    X("OndrelEngine.Animation", "GetStateCount") \
    X("OndrelEngine.Animation", "GetStateAtIndex") \
    X("OndrelEngine.AnimationCurve", "Evaluate") \
    X("OndrelEngine.AnimationCurve", "Cleanup") \
    X("OndrelEngine.AnimationCurve", "Init") \
    X("OndrelEngine.AnimationCurve", "GetKeys") \
    X("OndrelEngine.AnimationState", "get_normalizedTime") \
    X("OndrelEngine.AnimationState", "set_normalizedTime") \
    X("OndrelEngine.AnimationState", "set_speed") \
    X("OndrelEngine.Animator", "IsInTransition") \
    X("OndrelEngine.Animator", "get_hasBoundPlayables") \
    X("OndrelEngine.Animator", "StringToHash") \
    X("OndrelEngine.Animator", "ResetTriggerString") \
    X("OndrelEngine.Animator", "SetBoolID") \
    X("OndrelEngine.Animator", "SetIntegerID") \
    X("OndrelEngine.Animator", "SetTriggerID") \
    X("OndrelEngine.Animator", "SetTriggerString") \
    X("OndrelEngine.Animator", "set_speed") \
    X("OndrelEngine.Animator", "GetCurrentAnimatorStateInfo") \
    X("OndrelEngine.Application", "get_isEditor") \
    X("OndrelEngine.Application", "get_isPlaying") \
    X("OndrelEngine.Application", "get_absoluteURL") \
    X("OndrelEngine.Application", "get_dataPath") \
    X("OndrelEngine.Application", "get_persistentDataPath") \
    X("OndrelEngine.Application", "OpenURL") \
    X("OndrelEngine.Application", "Quit") \
    X("OndrelEngine.Application", "SetLogCallbackDefined") \
    X("OndrelEngine.Application", "set_runInBackground") \
    X("OndrelEngine.Application", "set_targetFrameRate") \
    X("OndrelEngine.Application", "get_internetReachability") \
    X("OndrelEngine.Application", "get_platform") \
    X("OndrelEngine.Application", "get_systemLanguage") \
    X("OndrelEngine.AsyncOperation", "InternalDestroy") \
    X("OndrelEngine.AsyncOperation", "get_isDone") \
    X("OndrelEngine.AsyncOperation", "get_progress") \
    X("OndrelEngine.AudioClip", "Construct_Internal") \
    X("OndrelEngine.AudioClip", "get_ambisonic") \
    X("OndrelEngine.AudioClip", "get_length") \
    X("OndrelEngine.AudioExtensionManager", "GetAudioListener") \
    X("OndrelEngine.AudioListener", "GetNumExtensionProperties") \
    X("OndrelEngine.AudioListener", "ReadExtensionPropertyValue") \
    X("OndrelEngine.AudioListener", "INTERNAL_CALL_ClearExtensionProperties") \
    X("OndrelEngine.AudioListener", "INTERNAL_CALL_ReadExtensionName") \
    X("OndrelEngine.AudioListener", "INTERNAL_CALL_ReadExtensionPropertyName") \
    X("OndrelEngine.AudioSettings", "GetAmbisonicDecoderPluginName") \
    X("OndrelEngine.AudioSettings", "GetSpatializerPluginName") \
    X("OndrelEngine.AudioSource", "get_isPlaying") \
    X("OndrelEngine.AudioSource", "get_spatializeInternal") \
    X("OndrelEngine.AudioSource", "GetNumExtensionProperties") \
    X("OndrelEngine.AudioSource", "ReadExtensionPropertyValue") \
    X("OndrelEngine.AudioSource", "get_time") \
    X("OndrelEngine.AudioSource", "get_volume") \
    X("OndrelEngine.AudioSource", "INTERNAL_CALL_ClearExtensionProperties") \
    X("OndrelEngine.AudioSource", "INTERNAL_CALL_ReadExtensionName") \
    X("OndrelEngine.AudioSource", "INTERNAL_CALL_ReadExtensionPropertyName") \
    X("OndrelEngine.AudioSource", "Play") \
    X("OndrelEngine.AudioSource", "PlayOneShotHelper") \
    X("OndrelEngine.AudioSource", "Stop") \
    X("OndrelEngine.AudioSource", "set_clip") \
    X("OndrelEngine.AudioSource", "set_pitch") \
    X("OndrelEngine.AudioSource", "set_priority") \
    X("OndrelEngine.AudioSource", "set_time") \
    X("OndrelEngine.AudioSource", "set_volume") \
    X("OndrelEngine.AudioSource", "get_clip") \
    X("OndrelEngine.Behaviour", "get_enabled") \
    X("OndrelEngine.Behaviour", "get_isActiveAndEnabled") \
    X("OndrelEngine.Behaviour", "set_enabled") \
    X("OndrelEngine.BoxCollider", "INTERNAL_set_center") \
    X("OndrelEngine.BoxCollider", "INTERNAL_set_size") \
    X("OndrelEngine.Camera", "get_orthographic") \
    X("OndrelEngine.Camera", "GetAllCameras") \
    X("OndrelEngine.Camera", "get_allCamerasCount") \
    X("OndrelEngine.Camera", "get_cullingMask") \
    X("OndrelEngine.Camera", "get_eventMask") \
    X("OndrelEngine.Camera", "get_targetDisplay") \
    X("OndrelEngine.Camera", "get_aspect") \
    X("OndrelEngine.Camera", "get_depth") \
    X("OndrelEngine.Camera", "get_farClipPlane") \
    X("OndrelEngine.Camera", "get_fieldOfView") \
    X("OndrelEngine.Camera", "get_nearClipPlane") \
    X("OndrelEngine.Camera", "get_orthographicSize") \
    X("OndrelEngine.Camera", "CopyFrom") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_ScreenPointToRay") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_ScreenToViewportPoint") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_WorldToScreenPoint") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_WorldToViewportPoint") \
    X("OndrelEngine.Camera", "INTERNAL_get_pixelRect") \
    X("OndrelEngine.Camera", "Render") \
    X("OndrelEngine.Camera", "set_depthTextureMode") \
    X("OndrelEngine.Camera", "set_orthographicSize") \
    X("OndrelEngine.Camera", "set_targetTexture") \
    X("OndrelEngine.Camera", "get_main") \
    X("OndrelEngine.Camera", "get_clearFlags") \
    X("OndrelEngine.Camera", "get_depthTextureMode") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_RaycastTry") \
    X("OndrelEngine.Camera", "INTERNAL_CALL_RaycastTry2D") \
    X("OndrelEngine.Camera", "get_targetTexture") \
    X("OndrelEngine.Canvas", "get_isRootCanvas") \
    X("OndrelEngine.Canvas", "get_overrideSorting") \
    X("OndrelEngine.Canvas", "get_pixelPerfect") \
    X("OndrelEngine.Canvas", "get_renderOrder") \
    X("OndrelEngine.Canvas", "get_sortingLayerID") \
    X("OndrelEngine.Canvas", "get_sortingOrder") \
    X("OndrelEngine.Canvas", "get_targetDisplay") \
    X("OndrelEngine.Canvas", "get_planeDistance") \
    X("OndrelEngine.Canvas", "get_referencePixelsPerUnit") \
    X("OndrelEngine.Canvas", "get_scaleFactor") \
    X("OndrelEngine.Canvas", "set_overrideSorting") \
    X("OndrelEngine.Canvas", "set_pixelPerfect") \
    X("OndrelEngine.Canvas", "set_planeDistance") \
    X("OndrelEngine.Canvas", "set_referencePixelsPerUnit") \
    X("OndrelEngine.Canvas", "set_renderMode") \
    X("OndrelEngine.Canvas", "set_scaleFactor") \
    X("OndrelEngine.Canvas", "set_sortingLayerID") \
    X("OndrelEngine.Canvas", "set_sortingOrder") \
    X("OndrelEngine.Canvas", "set_worldCamera") \
    X("OndrelEngine.Canvas", "get_worldCamera") \
    X("OndrelEngine.Canvas", "get_rootCanvas") \
    X("OndrelEngine.Canvas", "GetDefaultCanvasMaterial") \
    X("OndrelEngine.Canvas", "GetETC1SupportedCanvasMaterial") \
    X("OndrelEngine.Canvas", "get_renderMode") \
    X("OndrelEngine.CanvasGroup", "get_blocksRaycasts") \
    X("OndrelEngine.CanvasGroup", "get_ignoreParentGroups") \
    X("OndrelEngine.CanvasGroup", "get_interactable") \
    X("OndrelEngine.CanvasGroup", "get_alpha") \
    X("OndrelEngine.CanvasGroup", "set_alpha") \
    X("OndrelEngine.CanvasGroup", "set_blocksRaycasts") \
    X("OndrelEngine.CanvasGroup", "set_interactable") \
    X("OndrelEngine.CanvasRenderer", "get_cull") \
    X("OndrelEngine.CanvasRenderer", "get_hasMoved") \
    X("OndrelEngine.CanvasRenderer", "get_absoluteDepth") \
    X("OndrelEngine.CanvasRenderer", "get_materialCount") \
    X("OndrelEngine.CanvasRenderer", "Clear") \
    X("OndrelEngine.CanvasRenderer", "CreateUIVertexStreamInternal") \
    X("OndrelEngine.CanvasRenderer", "DisableRectClipping") \
    X("OndrelEngine.CanvasRenderer", "INTERNAL_CALL_EnableRectClipping") \
    X("OndrelEngine.CanvasRenderer", "INTERNAL_CALL_GetColor") \
    X("OndrelEngine.CanvasRenderer", "INTERNAL_CALL_SetColor") \
    X("OndrelEngine.CanvasRenderer", "SetAlphaTexture") \
    X("OndrelEngine.CanvasRenderer", "SetMaterial") \
    X("OndrelEngine.CanvasRenderer", "SetMesh") \
    X("OndrelEngine.CanvasRenderer", "SetPopMaterial") \
    X("OndrelEngine.CanvasRenderer", "SetTexture") \
    X("OndrelEngine.CanvasRenderer", "SplitIndicesStreamsInternal") \
    X("OndrelEngine.CanvasRenderer", "SplitUIVertexStreamsInternal") \
    X("OndrelEngine.CanvasRenderer", "set_cull") \
    X("OndrelEngine.CanvasRenderer", "set_hasPopInstruction") \
    X("OndrelEngine.CanvasRenderer", "set_materialCount") \
    X("OndrelEngine.CanvasRenderer", "set_popMaterialCount") \
    X("OndrelEngine.Collider", "INTERNAL_CALL_Internal_Raycast") \
    X("OndrelEngine.Collider", "INTERNAL_get_bounds") \
    X("OndrelEngine.Collider", "get_attachedRigidbody") \
    X("OndrelEngine.Collider2D", "get_attachedRigidbody") \
    X("OndrelEngine.Component", "GetComponentFastPath") \
    X("OndrelEngine.Component", "GetComponentsForListInternal") \
    X("OndrelEngine.Component", "SendMessage") \
    X("OndrelEngine.Component", "get_gameObject") \
    X("OndrelEngine.Component", "get_transform") \
    X("OndrelEngine.Coroutine", "ReleaseCoroutine") \
    X("OndrelEngine.CullingGroup", "Init") \
    X("OndrelEngine.CullingGroup", "get_targetCamera") \
    X("OndrelEngine.CullingGroup", "set_targetCamera") \
    X("OndrelEngine.CullingGroup", "SetBoundingSpheres") \
    X("OndrelEngine.CullingGroup", "SetBoundingSphereCount") \
    X("OndrelEngine.CullingGroup", "Dispose") \
    X("OndrelEngine.CullingGroup", "FinalizerFailure") \
    X("OndrelEngine.Cursor", "get_lockState") \
    X("OndrelEngine.Debug", "INTERNAL_CALL_DrawLine") \
    X("OndrelEngine.DebugLogHandler", "Internal_Log") \
    X("OndrelEngine.DebugLogHandler", "Internal_LogException") \
    X("OndrelEngine.Display", "RelativeMouseAtImpl") \
    X("OndrelEngine.Display", "GetRenderingExtImpl") \
    X("OndrelEngine.Display", "GetSystemExtImpl") \
    X("OndrelEngine.Event", "PopEvent") \
    X("OndrelEngine.Event", "get_character") \
    X("OndrelEngine.Event", "get_clickCount") \
    X("OndrelEngine.Event", "get_commandName") \
    X("OndrelEngine.Event", "Cleanup") \
    X("OndrelEngine.Event", "Init") \
    X("OndrelEngine.Event", "Internal_GetMousePosition") \
    X("OndrelEngine.Event", "Internal_SetNativeEvent") \
    X("OndrelEngine.Event", "Internal_Use") \
    X("OndrelEngine.Event", "set_character") \
    X("OndrelEngine.Event", "set_displayIndex") \
    X("OndrelEngine.Event", "set_keyCode") \
    X("OndrelEngine.Event", "set_modifiers") \
    X("OndrelEngine.Event", "set_type") \
    X("OndrelEngine.Event", "get_modifiers") \
    X("OndrelEngine.Event", "GetTypeForControl") \
    X("OndrelEngine.Event", "get_rawType") \
    X("OndrelEngine.Event", "get_type") \
    X("OndrelEngine.Event", "get_keyCode") \
    X("OndrelEngine.Font", "HasCharacter") \
    X("OndrelEngine.Font", "get_dynamic") \
    X("OndrelEngine.Font", "get_fontSize") \
    X("OndrelEngine.Font", "Internal_CreateFont") \
    X("OndrelEngine.Font", "get_material") \
    X("OndrelEngine.GameObject", "GetComponentsInternal") \
    X("OndrelEngine.GameObject", "get_activeInHierarchy") \
    X("OndrelEngine.GameObject", "get_activeSelf") \
    X("OndrelEngine.GameObject", "get_layer") \
    X("OndrelEngine.GameObject", "GetComponentFastPath") \
    X("OndrelEngine.GameObject", "Internal_CreateGameObject") \
    X("OndrelEngine.GameObject", "SendMessage") \
    X("OndrelEngine.GameObject", "SetActive") \
    X("OndrelEngine.GameObject", "set_layer") \
    X("OndrelEngine.GameObject", "GetComponent") \
    X("OndrelEngine.GameObject", "GetComponentInChildren") \
    X("OndrelEngine.GameObject", "GetComponentInParent") \
    X("OndrelEngine.GameObject", "Internal_AddComponentWithType") \
    X("OndrelEngine.GameObject", "Find") \
    X("OndrelEngine.GameObject", "get_transform") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawCube") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawFrustum") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawIcon") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawLine") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawSphere") \
    X("OndrelEngine.Gizmos", "INTERNAL_CALL_DrawWireCube") \
    X("OndrelEngine.Gizmos", "INTERNAL_get_color") \
    X("OndrelEngine.Gizmos", "INTERNAL_get_matrix") \
    X("OndrelEngine.Gizmos", "INTERNAL_set_color") \
    X("OndrelEngine.Gizmos", "INTERNAL_set_matrix") \
    X("OndrelEngine.GL", "Begin") \
    X("OndrelEngine.GL", "End") \
    X("OndrelEngine.GL", "ImmediateColor") \
    X("OndrelEngine.GL", "LoadOrtho") \
    X("OndrelEngine.GL", "PopMatrix") \
    X("OndrelEngine.GL", "PushMatrix") \
    X("OndrelEngine.GL", "TexCoord3") \
    X("OndrelEngine.GL", "Vertex3") \
    X("OndrelEngine.Gradient", "Cleanup") \
    X("OndrelEngine.Gradient", "Init") \
    X("OndrelEngine.Graphics", "Internal_GetMaxDrawMeshInstanceCount") \
    X("OndrelEngine.Graphics", "Blit") \
    X("OndrelEngine.Graphics", "INTERNAL_CALL_Internal_BlitMaterial") \
    X("OndrelEngine.Graphics", "Internal_BlitMultiTap") \
    X("OndrelEngine.Graphics", "Internal_DrawTexture") \
    X("OndrelEngine.GUI", "INTERNAL_CALL_DoButton") \
    X("OndrelEngine.GUI", "get_usePageScrollbars") \
    X("OndrelEngine.GUI", "FocusControl") \
    X("OndrelEngine.GUI", "INTERNAL_CALL_DoLabel") \
    X("OndrelEngine.GUI", "INTERNAL_CALL_Internal_DoWindow") \
    X("OndrelEngine.GUI", "INTERNAL_get_color") \
    X("OndrelEngine.GUI", "INTERNAL_set_color") \
    X("OndrelEngine.GUI", "InternalRepaintEditorWindow") \
    X("OndrelEngine.GUI", "SetNextControlName") \
    X("OndrelEngine.GUI", "set_changed") \
    X("OndrelEngine.GUI", "get_changed") \
    X("OndrelEngine.GUI", "get_blendMaterial") \
    X("OndrelEngine.GUI", "get_blitMaterial") \
    X("OndrelEngine.GUI", "get_roundedRectMaterial") \
    X("OndrelEngine.GUIClip", "INTERNAL_CALL_Internal_Push") \
    X("OndrelEngine.GUIClip", "Internal_Pop") \
    X("OndrelEngine.GUILayer", "INTERNAL_CALL_HitTest") \
    X("OndrelEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_GetWindowRect") \
    X("OndrelEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_MoveWindow") \
    X("OndrelEngine.GUISettings", "Internal_GetCursorFlashSpeed") \
    X("OndrelEngine.GUIStyle", "get_stretchHeight") \
    X("OndrelEngine.GUIStyle", "get_stretchWidth") \
    X("OndrelEngine.GUIStyle", "get_wordWrap") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_Internal_GetCursorStringIndex") \
    X("OndrelEngine.GUIStyle", "Internal_CalcHeight") \
    X("OndrelEngine.GUIStyle", "Internal_GetCursorFlashOffset") \
    X("OndrelEngine.GUIStyle", "Internal_GetLineHeight") \
    X("OndrelEngine.GUIStyle", "get_fixedHeight") \
    X("OndrelEngine.GUIStyle", "get_fixedWidth") \
    X("OndrelEngine.GUIStyle", "get_name") \
    X("OndrelEngine.GUIStyle", "Cleanup") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_GetRectOffsetPtr") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_GetStyleStatePtr") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_Internal_CalcSizeWithConstraints") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_Internal_Draw2") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_Internal_DrawCursor") \
    X("OndrelEngine.GUIStyle", "INTERNAL_CALL_Internal_GetCursorPixelPosition") \
    X("OndrelEngine.GUIStyle", "INTERNAL_get_contentOffset") \
    X("OndrelEngine.GUIStyle", "INTERNAL_set_Internal_clipOffset") \
    X("OndrelEngine.GUIStyle", "INTERNAL_set_contentOffset") \
    X("OndrelEngine.GUIStyle", "Init") \
    X("OndrelEngine.GUIStyle", "InitCopy") \
    X("OndrelEngine.GUIStyle", "Internal_CalcMinMaxWidth") \
    X("OndrelEngine.GUIStyle", "Internal_CalcSize") \
    X("OndrelEngine.GUIStyle", "Internal_DrawWithTextSelection") \
    X("OndrelEngine.GUIStyle", "SetDefaultFont") \
    X("OndrelEngine.GUIStyle", "set_fontSize") \
    X("OndrelEngine.GUIStyle", "set_stretchWidth") \
    X("OndrelEngine.GUIStyle", "GetFontInternal") \
    X("OndrelEngine.GUIStyle", "get_imagePosition") \
    X("OndrelEngine.GUIStyleState", "Cleanup") \
    X("OndrelEngine.GUIStyleState", "Init") \
    X("OndrelEngine.GUIStyleState", "SetBackgroundInternal") \
    X("OndrelEngine.GUIStyleState", "GetBackgroundInternal") \
    X("OndrelEngine.GUIUtility", "GetControlID") \
    X("OndrelEngine.GUIUtility", "INTERNAL_CALL_Internal_GetNextControlID2") \
    X("OndrelEngine.GUIUtility", "Internal_GetGUIDepth") \
    X("OndrelEngine.GUIUtility", "Internal_GetHotControl") \
    X("OndrelEngine.GUIUtility", "Internal_GetKeyboardControl") \
    X("OndrelEngine.GUIUtility", "Internal_GetPixelsPerPoint") \
    X("OndrelEngine.GUIUtility", "get_systemCopyBuffer") \
    X("OndrelEngine.GUIUtility", "Internal_ExitGUI") \
    X("OndrelEngine.GUIUtility", "Internal_SetHotControl") \
    X("OndrelEngine.GUIUtility", "Internal_SetKeyboardControl") \
    X("OndrelEngine.GUIUtility", "set_mouseUsed") \
    X("OndrelEngine.GUIUtility", "set_systemCopyBuffer") \
    X("OndrelEngine.GUIUtility", "set_textFieldInput") \
    X("OndrelEngine.GUIUtility", "Internal_GetDefaultSkin") \
    X("OndrelEngine.Gyroscope", "setEnabled_Internal") \
    X("OndrelEngine.Input", "GetButtonDown") \
    X("OndrelEngine.Input", "GetKeyDownInt") \
    X("OndrelEngine.Input", "GetKeyInt") \
    X("OndrelEngine.Input", "GetMouseButton") \
    X("OndrelEngine.Input", "GetMouseButtonDown") \
    X("OndrelEngine.Input", "GetMouseButtonUp") \
    X("OndrelEngine.Input", "get_mousePresent") \
    X("OndrelEngine.Input", "get_touchSupported") \
    X("OndrelEngine.Input", "get_touchCount") \
    X("OndrelEngine.Input", "mainGyroIndex_Internal") \
    X("OndrelEngine.Input", "GetAxisRaw") \
    X("OndrelEngine.Input", "get_compositionString") \
    X("OndrelEngine.Input", "INTERNAL_CALL_GetTouch") \
    X("OndrelEngine.Input", "INTERNAL_get_compositionCursorPos") \
    X("OndrelEngine.Input", "INTERNAL_get_mousePosition") \
    X("OndrelEngine.Input", "INTERNAL_get_mouseScrollDelta") \
    X("OndrelEngine.Input", "INTERNAL_set_compositionCursorPos") \
    X("OndrelEngine.Input", "set_imeCompositionMode") \
    X("OndrelEngine.Input", "get_imeCompositionMode") \
    X("OndrelEngine.iOS.NotificationHelper", "DestroyLocal") \
    X("OndrelEngine.iOS.NotificationHelper", "DestroyRemote") \
    X("OndrelEngine.JsonUtility", "FromJson") \
    X("OndrelEngine.JsonUtility", "ToJson") \
    X("OndrelEngine.LayerMask", "NameToLayer") \
    X("OndrelEngine.Material", "HasProperty") \
    X("OndrelEngine.Material", "SetPass") \
    X("OndrelEngine.Material", "get_passCount") \
    X("OndrelEngine.Material", "get_renderQueue") \
    X("OndrelEngine.Material", "GetFloatImpl") \
    X("OndrelEngine.Material", "DisableKeyword") \
    X("OndrelEngine.Material", "EnableKeyword") \
    X("OndrelEngine.Material", "INTERNAL_CALL_GetColorImpl") \
    X("OndrelEngine.Material", "INTERNAL_CALL_SetColorImpl") \
    X("OndrelEngine.Material", "INTERNAL_CALL_SetVectorImpl") \
    X("OndrelEngine.Material", "Internal_CreateWithMaterial") \
    X("OndrelEngine.Material", "Internal_CreateWithShader") \
    X("OndrelEngine.Material", "SetFloatImpl") \
    X("OndrelEngine.Material", "SetIntImpl") \
    X("OndrelEngine.Material", "SetTextureImpl") \
    X("OndrelEngine.Material", "set_renderQueue") \
    X("OndrelEngine.Material", "get_shader") \
    X("OndrelEngine.Material", "GetTextureImpl") \
    X("OndrelEngine.Mathf", "GammaToLinearSpace") \
    X("OndrelEngine.Mathf", "LinearToGammaSpace") \
    X("OndrelEngine.Matrix4x4", "INTERNAL_CALL_TRS") \
    X("OndrelEngine.Mesh", "GetAllocArrayFromChannelImpl") \
    X("OndrelEngine.Mesh", "HasChannel") \
    X("OndrelEngine.Mesh", "get_canAccess") \
    X("OndrelEngine.Mesh", "get_subMeshCount") \
    X("OndrelEngine.Mesh", "GetIndicesImpl") \
    X("OndrelEngine.Mesh", "ClearImpl") \
    X("OndrelEngine.Mesh", "Internal_Create") \
    X("OndrelEngine.Mesh", "PrintErrorCantAccessChannel") \
    X("OndrelEngine.Mesh", "RecalculateBoundsImpl") \
    X("OndrelEngine.Mesh", "SetArrayForChannelImpl") \
    X("OndrelEngine.Mesh", "SetIndicesImpl") \
    X("OndrelEngine.MonoBehaviour", "StopAllCoroutines") \
    X("OndrelEngine.MonoBehaviour", "StopCoroutine") \
    X("OndrelEngine.MonoBehaviour", "StopCoroutineViaEnumerator_Auto") \
    X("OndrelEngine.MonoBehaviour", "StopCoroutine_Auto") \
    X("OndrelEngine.MonoBehaviour", "StartCoroutine") \
    X("OndrelEngine.MonoBehaviour", "StartCoroutine_Auto_Internal") \
    X("OndrelEngine.Networking.DownloadHandler", "InternalGetByteArray") \
    X("OndrelEngine.Networking.DownloadHandler", "GetContentType") \
    X("OndrelEngine.Networking.DownloadHandler", "Release") \
    X("OndrelEngine.Networking.DownloadHandlerBuffer", "Create") \
    X("OndrelEngine.Networking.OndrelWebRequest", "get_isDone") \
    X("OndrelEngine.Networking.OndrelWebRequest", "get_isHttpError") \
    X("OndrelEngine.Networking.OndrelWebRequest", "get_isModifiable") \
    X("OndrelEngine.Networking.OndrelWebRequest", "get_isNetworkError") \
    X("OndrelEngine.Networking.OndrelWebRequest", "get_responseCode") \
    X("OndrelEngine.Networking.OndrelWebRequest", "Create") \
    X("OndrelEngine.Networking.OndrelWebRequest", "GetResponseHeader") \
    X("OndrelEngine.Networking.OndrelWebRequest", "GetUrl") \
    X("OndrelEngine.Networking.OndrelWebRequest", "GetWebErrorString") \
    X("OndrelEngine.Networking.OndrelWebRequest", "GetResponseHeaderKeys") \
    X("OndrelEngine.Networking.OndrelWebRequest", "Abort") \
    X("OndrelEngine.Networking.OndrelWebRequest", "Release") \
    X("OndrelEngine.Networking.OndrelWebRequest", "GetError") \
    X("OndrelEngine.Networking.OndrelWebRequest", "InternalSetRequestHeader") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetChunked") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetCustomMethod") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetDownloadHandler") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetMethod") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetUploadHandler") \
    X("OndrelEngine.Networking.OndrelWebRequest", "SetUrl") \
    X("OndrelEngine.Networking.OndrelWebRequest", "BeginWebRequest") \
    X("OndrelEngine.Networking.UploadHandler", "Release") \
    X("OndrelEngine.Networking.UploadHandlerRaw", "Create") \
    X("OndrelEngine.Networking.UploadHandlerRaw", "InternalSetContentType") \
    X("OndrelEngine.NoAllocHelpers", "ExtractArrayFromList") \
    X("OndrelEngine.Object", "GetOffsetOfInstanceIDInCPlusPlusObject") \
    X("OndrelEngine.Object", "ToString") \
    X("OndrelEngine.Object", "get_name") \
    X("OndrelEngine.Object", "Destroy") \
    X("OndrelEngine.Object", "DestroyImmediate") \
    X("OndrelEngine.Object", "DontDestroyOnLoad") \
    X("OndrelEngine.Object", "set_hideFlags") \
    X("OndrelEngine.Object", "set_name") \
    X("OndrelEngine.Object", "Internal_CloneSingle") \
    X("OndrelEngine.Object", "FindObjectsOfType") \
    X("OndrelEngine.ParticleSystem", "Play") \
    X("OndrelEngine.ParticleSystem", "Simulate") \
    X("OndrelEngine.Physics", "INTERNAL_CALL_Internal_Raycast") \
    X("OndrelEngine.Physics", "INTERNAL_CALL_Internal_RaycastTest") \
    X("OndrelEngine.Physics", "INTERNAL_CALL_OverlapSphere") \
    X("OndrelEngine.Physics", "INTERNAL_CALL_CapsuleCastAll") \
    X("OndrelEngine.Physics", "INTERNAL_CALL_RaycastAll") \
    X("OndrelEngine.Physics2D", "get_queriesHitTriggers") \
    X("OndrelEngine.Physics2D", "INTERNAL_CALL_Internal_Raycast") \
    X("OndrelEngine.Physics2D", "INTERNAL_CALL_Internal_RaycastNonAlloc") \
    X("OndrelEngine.Physics2D", "INTERNAL_CALL_GetRayIntersectionAll") \
    X("OndrelEngine.Playables.PlayableHandle", "IsValid_Injected") \
    X("OndrelEngine.Playables.PlayableHandle", "GetPlayableType_Injected") \
    X("OndrelEngine.PlayerPrefs", "HasKey") \
    X("OndrelEngine.PlayerPrefs", "TrySetFloat") \
    X("OndrelEngine.PlayerPrefs", "TrySetInt") \
    X("OndrelEngine.PlayerPrefs", "TrySetSetString") \
    X("OndrelEngine.PlayerPrefs", "GetInt") \
    X("OndrelEngine.PlayerPrefs", "GetFloat") \
    X("OndrelEngine.PlayerPrefs", "GetString") \
    X("OndrelEngine.PlayerPrefs", "DeleteKey") \
    X("OndrelEngine.PlayerPrefs", "Save") \
    X("OndrelEngine.PropertyNameUtils", "PropertyNameFromString_Injected") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_AngleAxis") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_Internal_FromEulerRad") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_Internal_ToEulerRad") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_Inverse") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_Lerp") \
    X("OndrelEngine.Quaternion", "INTERNAL_CALL_LookRotation") \
    X("OndrelEngine.Random", "RandomRangeInt") \
    X("OndrelEngine.Random", "Range") \
    X("OndrelEngine.RectOffset", "get_bottom") \
    X("OndrelEngine.RectOffset", "get_horizontal") \
    X("OndrelEngine.RectOffset", "get_left") \
    X("OndrelEngine.RectOffset", "get_right") \
    X("OndrelEngine.RectOffset", "get_top") \
    X("OndrelEngine.RectOffset", "get_vertical") \
    X("OndrelEngine.RectOffset", "Cleanup") \
    X("OndrelEngine.RectOffset", "INTERNAL_CALL_Remove") \
    X("OndrelEngine.RectOffset", "Init") \
    X("OndrelEngine.RectOffset", "set_bottom") \
    X("OndrelEngine.RectOffset", "set_left") \
    X("OndrelEngine.RectOffset", "set_right") \
    X("OndrelEngine.RectOffset", "set_top") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_anchorMax") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_anchorMin") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_anchoredPosition") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_pivot") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_rect") \
    X("OndrelEngine.RectTransform", "INTERNAL_get_sizeDelta") \
    X("OndrelEngine.RectTransform", "INTERNAL_set_anchorMax") \
    X("OndrelEngine.RectTransform", "INTERNAL_set_anchorMin") \
    X("OndrelEngine.RectTransform", "INTERNAL_set_anchoredPosition") \
    X("OndrelEngine.RectTransform", "INTERNAL_set_pivot") \
    X("OndrelEngine.RectTransform", "INTERNAL_set_sizeDelta") \
    X("OndrelEngine.RectTransformUtility", "INTERNAL_CALL_RectangleContainsScreenPoint") \
    X("OndrelEngine.RectTransformUtility", "INTERNAL_CALL_PixelAdjustPoint") \
    X("OndrelEngine.RectTransformUtility", "INTERNAL_CALL_PixelAdjustRect") \
    X("OndrelEngine.Renderer", "get_sortingLayerID") \
    X("OndrelEngine.Renderer", "get_sortingOrder") \
    X("OndrelEngine.Renderer", "SetMaterial") \
    X("OndrelEngine.Renderer", "GetMaterial") \
    X("OndrelEngine.Renderer", "GetSharedMaterial") \
    X("OndrelEngine.Renderer", "GetSharedMaterialArray") \
    X("OndrelEngine.RenderSettings", "get_ambientIntensity") \
    X("OndrelEngine.RenderSettings", "get_ambientEquatorColor_Injected") \
    X("OndrelEngine.RenderSettings", "get_ambientGroundColor_Injected") \
    X("OndrelEngine.RenderSettings", "get_ambientSkyColor_Injected") \
    X("OndrelEngine.RenderSettings", "set_ambientEquatorColor_Injected") \
    X("OndrelEngine.RenderSettings", "set_ambientGroundColor_Injected") \
    X("OndrelEngine.RenderSettings", "set_ambientIntensity") \
    X("OndrelEngine.RenderSettings", "set_ambientMode") \
    X("OndrelEngine.RenderSettings", "set_ambientSkyColor_Injected") \
    X("OndrelEngine.RenderSettings", "get_ambientMode") \
    X("OndrelEngine.RenderTexture", "Internal_GetHeight") \
    X("OndrelEngine.RenderTexture", "Internal_GetWidth") \
    X("OndrelEngine.RenderTexture", "ReleaseTemporary") \
    X("OndrelEngine.RenderTexture", "set_active") \
    X("OndrelEngine.RenderTexture", "INTERNAL_CALL_GetTemporary_Internal") \
    X("OndrelEngine.RenderTexture", "get_format") \
    X("OndrelEngine.Resources", "UnloadAsset") \
    X("OndrelEngine.Resources", "UnloadUnusedAssets") \
    X("OndrelEngine.Resources", "GetBuiltinResource") \
    X("OndrelEngine.Resources", "Load") \
    X("OndrelEngine.SceneManagement.Scene", "GetBuildIndexInternal") \
    X("OndrelEngine.SceneManagement.Scene", "GetNameInternal") \
    X("OndrelEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetActiveScene") \
    X("OndrelEngine.SceneManagement.SceneManager", "LoadSceneAsyncNameIndexInternal") \
    X("OndrelEngine.Screen", "get_fullScreen") \
    X("OndrelEngine.Screen", "get_height") \
    X("OndrelEngine.Screen", "get_width") \
    X("OndrelEngine.Screen", "get_dpi") \
    X("OndrelEngine.Screen", "INTERNAL_get_currentResolution") \
    X("OndrelEngine.Screen", "SetResolution") \
    X("OndrelEngine.Screen", "set_orientation") \
    X("OndrelEngine.Screen", "set_sleepTimeout") \
    X("OndrelEngine.Screen", "get_resolutions") \
    X("OndrelEngine.ScriptableObject", "Internal_CreateScriptableObject") \
    X("OndrelEngine.ScriptableObject", "CreateInstanceFromType") \
    X("OndrelEngine.Shader", "get_isSupported") \
    X("OndrelEngine.Shader", "PropertyToID") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_Authenticated") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_Underage") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_UserID") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_UserName") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_Authenticate") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_LoadAchievementDescriptions") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_LoadAchievements") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_LoadFriends") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_LoadScores") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_LoadUsers") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ReportProgress") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ReportScore") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ResetAllAchievements") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ShowAchievementsUI") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ShowDefaultAchievementBanner") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ShowLeaderboardUI") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_ShowSpecificLeaderboardUI") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform", "Internal_UserImage") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard", "Loading") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard", "Dispose") \
    X("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard", "Internal_LoadScores") \
    X("OndrelEngine.SortingLayer", "GetLayerValueFromID") \
    X("OndrelEngine.Sprite", "get_packed") \
    X("OndrelEngine.Sprite", "get_pixelsPerUnit") \
    X("OndrelEngine.Sprite", "INTERNAL_get_border") \
    X("OndrelEngine.Sprite", "INTERNAL_get_rect") \
    X("OndrelEngine.Sprite", "INTERNAL_get_textureRect") \
    X("OndrelEngine.Sprite", "get_associatedAlphaSplitTexture") \
    X("OndrelEngine.Sprite", "get_texture") \
    X("OndrelEngine.SpriteRenderer", "INTERNAL_get_color") \
    X("OndrelEngine.SpriteRenderer", "INTERNAL_set_color") \
    X("OndrelEngine.Sprites.DataUtility", "INTERNAL_CALL_GetInnerUV") \
    X("OndrelEngine.Sprites.DataUtility", "INTERNAL_CALL_GetOuterUV") \
    X("OndrelEngine.Sprites.DataUtility", "INTERNAL_CALL_GetPadding") \
    X("OndrelEngine.Sprites.DataUtility", "Internal_GetMinSize") \
    X("OndrelEngine.SystemInfo", "SupportsRenderTextureFormat") \
    X("OndrelEngine.SystemInfo", "get_supportsComputeShaders") \
    X("OndrelEngine.SystemInfo", "get_supportsImageEffects") \
    X("OndrelEngine.SystemInfo", "get_supportsRenderTextures") \
    X("OndrelEngine.SystemInfo", "get_graphicsShaderLevel") \
    X("OndrelEngine.SystemInfo", "get_deviceModel") \
    X("OndrelEngine.SystemInfo", "get_deviceUniqueIdentifier") \
    X("OndrelEngine.SystemInfo", "get_graphicsDeviceName") \
    X("OndrelEngine.SystemInfo", "get_operatingSystem") \
    X("OndrelEngine.SystemInfo", "get_deviceType") \
    X("OndrelEngine.SystemInfo", "get_operatingSystemFamily") \
    X("OndrelEngine.TextAsset", "get_text") \
    X("OndrelEngine.TextGenerator", "INTERNAL_CALL_Populate_Internal_cpp") \
    X("OndrelEngine.TextGenerator", "get_characterCount") \
    X("OndrelEngine.TextGenerator", "get_lineCount") \
    X("OndrelEngine.TextGenerator", "Dispose_cpp") \
    X("OndrelEngine.TextGenerator", "GetCharactersInternal") \
    X("OndrelEngine.TextGenerator", "GetLinesInternal") \
    X("OndrelEngine.TextGenerator", "GetVerticesInternal") \
    X("OndrelEngine.TextGenerator", "INTERNAL_get_rectExtents") \
    X("OndrelEngine.TextGenerator", "Init") \
    X("OndrelEngine.Texture", "Internal_GetHeight") \
    X("OndrelEngine.Texture", "Internal_GetWidth") \
    X("OndrelEngine.Texture", "INTERNAL_get_texelSize") \
    X("OndrelEngine.Texture", "set_wrapMode") \
    X("OndrelEngine.Texture", "get_wrapMode") \
    X("OndrelEngine.Texture2D", "Apply") \
    X("OndrelEngine.Texture2D", "INTERNAL_CALL_GetPixelBilinear") \
    X("OndrelEngine.Texture2D", "INTERNAL_CALL_ReadPixels") \
    X("OndrelEngine.Texture2D", "Internal_Create") \
    X("OndrelEngine.Texture2D", "get_whiteTexture") \
    X("OndrelEngine.Time", "get_deltaTime") \
    X("OndrelEngine.Time", "get_realtimeSinceStartup") \
    X("OndrelEngine.Time", "get_time") \
    X("OndrelEngine.Time", "get_timeScale") \
    X("OndrelEngine.Time", "get_unscaledDeltaTime") \
    X("OndrelEngine.Time", "get_unscaledTime") \
    X("OndrelEngine.Time", "set_timeScale") \
    X("OndrelEngine.TouchScreenKeyboard", "get_active") \
    X("OndrelEngine.TouchScreenKeyboard", "get_canGetSelection") \
    X("OndrelEngine.TouchScreenKeyboard", "get_done") \
    X("OndrelEngine.TouchScreenKeyboard", "get_wasCanceled") \
    X("OndrelEngine.TouchScreenKeyboard", "get_text") \
    X("OndrelEngine.TouchScreenKeyboard", "Destroy") \
    X("OndrelEngine.TouchScreenKeyboard", "GetSelectionInternal") \
    X("OndrelEngine.TouchScreenKeyboard", "TouchScreenKeyboard_InternalConstructorHelper") \
    X("OndrelEngine.TouchScreenKeyboard", "set_active") \
    X("OndrelEngine.TouchScreenKeyboard", "set_hideInput") \
    X("OndrelEngine.TouchScreenKeyboard", "set_text") \
    X("OndrelEngine.Transform", "IsChildOf") \
    X("OndrelEngine.Transform", "GetSiblingIndex") \
    X("OndrelEngine.Transform", "get_childCount") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_InverseTransformDirection") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_InverseTransformPoint") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_GetPositionAndRotation") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_RotateAroundInternal") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_TransformDirection") \
    X("OndrelEngine.Transform", "INTERNAL_CALL_TransformPoint") \
    X("OndrelEngine.Transform", "INTERNAL_get_localPosition") \
    X("OndrelEngine.Transform", "INTERNAL_get_localRotation") \
    X("OndrelEngine.Transform", "INTERNAL_get_localScale") \
    X("OndrelEngine.Transform", "INTERNAL_get_localToWorldMatrix") \
    X("OndrelEngine.Transform", "INTERNAL_get_position") \
    X("OndrelEngine.Transform", "INTERNAL_get_rotation") \
    X("OndrelEngine.Transform", "INTERNAL_get_worldToLocalMatrix") \
    X("OndrelEngine.Transform", "INTERNAL_set_localPosition") \
    X("OndrelEngine.Transform", "INTERNAL_set_localRotation") \
    X("OndrelEngine.Transform", "INTERNAL_set_localScale") \
    X("OndrelEngine.Transform", "INTERNAL_set_position") \
    X("OndrelEngine.Transform", "INTERNAL_set_rotation") \
    X("OndrelEngine.Transform", "SetAsFirstSibling") \
    X("OndrelEngine.Transform", "SetAsLastSibling") \
    X("OndrelEngine.Transform", "SetParent") \
    X("OndrelEngine.Transform", "set_parentInternal") \
    X("OndrelEngine.Transform", "GetChild") \
    X("OndrelEngine.Transform", "get_parentInternal") \
    X("OndrelEngine.U2D.SpriteAtlas", "CanBindTo") \
    X("OndrelEngine.U2D.SpriteAtlasManager", "Register") \
    X("OndrelEngine.UISystemProfilerApi", "AddMarker") \
    X("OndrelEngine.UISystemProfilerApi", "BeginSample") \
    X("OndrelEngine.UISystemProfilerApi", "EndSample") \
    X("OndrelEngine.UnhandledExceptionHandler", "NativeUnhandledExceptionHandler") \
    X("OndrelEngine.OndrelLogWriter", "WriteStringToOndrelLog")

namespace
{
// Expands the list into one string per entry. Adjacent literals are joined while compiling, so
// X("OndrelEngine.Animation", "GetClipCount") gives "OndrelEngine.Animation::GetClipCount" at
// index 2, after PlayDefaultAnimation at 0 and get_isPlaying at 1. The array holds only pointers
// to literals, so it needs no code to run at startup and can be searched from any static
// initialiser. An entry's position is its index everywhere below, so inserting one in the middle
// shifts the index of all that follow; keep names, not indices, in anything that must last.
const char* const kInternalCallNames[] = {
#define ONDREL_INTERNAL_CALL_NAME(className, method) className "::" method,
    ONDREL_INTERNAL_CALLS(ONDREL_INTERNAL_CALL_NAME)
#undef ONDREL_INTERNAL_CALL_NAME
};
// The array takes its length from the list, while the loops and bounds tests below use
// kInternalCallCount. This check ties the two together: adding or removing an entry without
// changing the constant stops the build. Without it, a constant that is too large would let the
// search read past the last name, and one that is too small would hide the last entries. It
// compares lengths only, so a misspelt or repeated name still compiles.
static_assert(sizeof(kInternalCallNames) / sizeof(kInternalCallNames[0]) == kInternalCallCount);

// Constant-initialised, so binding files may attach from their static initialisers in any order.
constinit InternalCallRegistrationList g_RegistrationList;
} // namespace

// Gives the full "class::method" text for a table index, the reverse of FindInternalCallIndex.
// Index 0 gives "OndrelEngine.Animation::PlayDefaultAnimation" and index 5 gives
// "OndrelEngine.AnimationCurve::Evaluate". The pointer refers to a string literal, so it stays
// valid for the whole run and the caller must not free or change it.
const char* GetInternalCallName(size_t index)
{
    // The index is unsigned, so this one comparison covers both ends. If the -1 of a failed lookup
    // is passed in, it converts to the largest size_t value, fails the test and gives null instead
    // of reading before the table.
    return index < kInternalCallCount ? kInternalCallNames[index] : nullptr;
}

// Finds the table position of a full name, or -1 when there is none. The result is a signed int so
// that -1 can stand apart from index 0, which is a real entry; callers have to test for a negative
// value, not for zero. The name has to include the class, because methods such as get_isPlaying
// occur under several classes and the method alone would not pick one.
int FindInternalCallIndex(const char* name)
{
    // A null name is treated like an unknown one. The test has to come before the loop, because
    // strcmp requires two valid strings.
    if (name == nullptr)
        return -1;
    // A plain scan from the front, since the table is in registration order and not sorted by
    // text; a binary search would miss entries. The cost grows with the position of the name, and
    // a name that is not listed is compared with every entry. Each attach pays for one such scan,
    // so this suits work done once at startup better than a lookup made every frame.
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        // The match is exact and depends on case: "OndrelEngine.Screen::get_dpi" is found, while
        // "OndrelEngine.Screen::get_DPI" or "Screen::get_dpi" is not. No parameter list is part of
        // the key, so overloads of one managed method would share a single entry. The first match
        // wins, so if a name were listed twice, the second slot could never be reached by name.
        if (std::strcmp(kInternalCallNames[i], name) == 0)
            return static_cast<int>(i);
    }
    // Reached only after every name was compared without a match. Attach turns this into an error
    // report that shows the name, which is how a misspelt binding is noticed.
    return -1;
}

// Ties one registration routine to the slot of a listed name. It returns true only when the
// routine was stored; an unlisted name and an already filled slot are both reported and give
// false. For example, the first attach of "OndrelEngine.Animation::GetClipCount" finds index 2,
// raises that count to 1, fills slot 2 and returns true. A second attach raises the count to 2,
// leaves the slot as it was and returns false. Nothing is registered here: the routine is only
// remembered until RegisterAll runs it.
bool InternalCallRegistrationList::Attach(const char* name, InternalCallRegistrationRoutine routine)
{
    // The name is resolved once and only the index is used from here on. The string is not kept,
    // so it need not outlive the call.
    const int index = FindInternalCallIndex(name);
    // This must come before the arrays are touched, because the index serves directly as a
    // subscript below and -1 would fall outside them.
    if (index < 0)
    {
        // A null name also ends up here, since the lookup answers -1 for it, so the text
        // substitutes "(null)" rather than appending a null pointer. The usual cause is a binding
        // string that differs from the table in spelling, case or class prefix.
        ErrorString(core::string("An internal call was bound under a name the managed API does not list: ") + (name != nullptr ? name : "(null)"));
        // An unlisted name has no slot, so neither a count nor a routine is changed by this
        // attempt, and the only trace it leaves is the report above.
        return false;
    }
    // Counts every attach made under a listed name, including the ones refused below, which is why
    // it stands before the test for a filled slot. A count of 1 therefore means a single binding
    // and 2 or more means duplicates. The count stops at 65535: the attach that reaches this value
    // is the last to change it, so a very large number of attaches cannot bring it back to 0 and
    // make the call look unbound.
    if (m_AttachCounts[index] < UINT16_MAX)
        ++m_AttachCounts[index];
    // A null slot means that nobody has attached yet. The same convention is used by
    // GetAttachedCount and RegisterAll, so a slot should only ever receive a real routine; a null
    // one would still look free to the next attach and be passed over by the pass.
    if (m_Routines[index] != nullptr)
    {
        // The name can be appended without a null test here, because a null name has already left
        // through the branch for unlisted names.
        ErrorString(core::string("The internal call ") + name + " already has a registration routine; the first one is kept.");
        // The first routine stays in place, so each call is registered at most once per pass.
        // Which of two duplicates comes first depends on the order in which their static
        // initialisers run, and C++ does not fix that order between source files. The kept one can
        // therefore change with the build, and a duplicate has to be removed rather than relied
        // on.
        return false;
    }
    // The slot is chosen by the table and not by the time of the attach, and this is what makes
    // the later pass independent of the order of static initialisers. The slot is written once: no
    // code here clears or replaces it afterwards.
    m_Routines[index] = routine;
    // True tells the caller that its own routine is the one in the slot, not merely that the call
    // has some routine.
    return true;
}

// Tells how many listed calls have a routine by scanning the slots. Comparing the result with
// kInternalCallCount shows how many managed calls are still without a native. The answer is a
// snapshot: asked while static initialisers are still running, it covers only the files that have
// attached so far.
size_t InternalCallRegistrationList::GetAttachedCount() const
{
    // The number is worked out anew on each call instead of being kept as a field, so there is no
    // second value that Attach would have to keep in step with the slots.
    size_t attached = 0;
    // Filled slots are counted, not attach attempts. If one call was attached three times and
    // another once, their attach counts are 3 and 1, but this loop adds 1 for each and gives 2.
    for (InternalCallRegistrationRoutine routine : m_Routines)
        attached += routine != nullptr ? 1 : 0;
    // With no attaches the result is 0; with every call bound it equals the number of slots.
    return attached;
}

// Runs each attached routine once, in table order, and returns how many it ran. The renderer
// bindings show the difference from source order: they bind GetMaterial before SetMaterial, yet
// SetMaterial is listed first in the table, so its routine runs first. The method is const and
// leaves the slots filled, so a second call would run every routine again; whoever starts the
// scripting runtime has to decide when and how often to call it.
size_t InternalCallRegistrationList::RegisterAll() const
{
    // Counts the routines called in this pass only. It starts from 0 each time, so repeated passes
    // do not add up.
    size_t registered = 0;
    // Walking the slot array from the front is what gives the table its meaning as the
    // registration order; moving an entry in the list moves its registration too. A binding that
    // must be registered before another has to stand earlier in the list.
    for (InternalCallRegistrationRoutine routine : m_Routines)
    {
        // Listed calls without a binding are normal and are passed over without a report; only the
        // returned count reveals them. The test cannot be dropped, because calling through a null
        // function pointer is undefined behaviour.
        if (routine == nullptr)
            continue;
        // No arguments are given and no result is looked at, so a routine has to know its own
        // managed name and native function, and a failure inside it is not visible in the returned
        // count.
        routine();
        // Raised after the call, so a routine that leaves by an exception is not counted; the
        // exception would also end the pass, with the later slots not yet run.
        ++registered;
    }
    // When no slot changes during the pass, this equals GetAttachedCount. If, say, 3 slots are
    // filled and the rest are null, 3 routines run and 3 is returned.
    return registered;
}

// Gives access to the one list of the process, for callers that need more than the two shortcuts
// below, such as the attached count. The reference is not const, so a caller can also attach
// through it.
InternalCallRegistrationList& GetInternalCallRegistrationList()
{
    // The object has static storage and is set up by constant initialisation, so the reference can
    // be taken even from a static initialiser in another source file. A list built by an ordinary
    // dynamic initialiser could still be unset at that point, or be constructed afterwards over
    // routines that were already attached.
    return g_RegistrationList;
}

// The way in for binding files, which need only a name and a routine and do not have to touch the
// list object. It can be called before main, from a static initialiser. The bool result gives such
// an initialiser a value to store, and it carries the same meaning as in Attach: false for an
// unlisted name or a call that is already bound.
bool AttachInternalCallRegistration(const char* name, InternalCallRegistrationRoutine routine)
{
    // No lock is taken here or in Attach, so attaches must not run on several threads at once, nor
    // at the same time as the registration pass. Static initialisers of one program image run one
    // after another, which meets this rule.
    return g_RegistrationList.Attach(name, routine);
}

// Runs the pass on the shared list and returns the number of routines run. Call it once static
// initialisation is over: a routine attached after the pass stays in its slot without being run
// until another pass is made, and that pass would repeat all the earlier ones too.
size_t RegisterAllInternalCalls()
{
    // The count is handed back without any check, so 0, meaning that no binding file had attached,
    // is not reported as an error here. A caller that expects a full set should compare it with
    // kInternalCallCount.
    return g_RegistrationList.RegisterAll();
}
