/*
 * Defines the shader property ids of the terrain units and fills them all once, during static
 * initialisation. The definitions come first and a file-local constant comes last; its initialiser
 * is a lambda that calls Init on the ids unit by unit. Objects in one source file are initialised
 * in the order of their definitions, so the ids are constructed before the lambda names them.
 * Another file's static initialiser cannot count on the names being set yet.
 */
#include "Runtime/Terrain/TerrainPropertyNames.h"

namespace TerrainDetailProperties
{
FastPropertyName kMainTex;
FastPropertyName kCutoff;
FastPropertyName kGrassMainTex;
FastPropertyName kMaxDistanceSqr;
FastPropertyName kCameraPosition;
FastPropertyName kWaveAndDistance;
FastPropertyName kWavingTint;
FastPropertyName kCameraRight;
FastPropertyName kCameraUp;
}

namespace TreeWindProperties
{
// Indexed by position: whoever reads an entry relies on the order of kTreeWindNames below.
FastPropertyName kIds[kCount];
}

namespace TerrainSplatProperties
{
FastPropertyName kControl;
FastPropertyName kSpecColor;
FastPropertyName kShininess;
FastPropertyName kSpecularTex;
FastPropertyName kMetallicTex;
// Element i of this array and of the four below takes the name ending in i, so kSplat[2] is
// "_Splat2" and kNormal[2] is "_Normal2".
FastPropertyName kSplat[4];
FastPropertyName kNormal[4];
FastPropertyName kSpecular[4];
FastPropertyName kMetallic[4];
FastPropertyName kSmoothness[4];
FastPropertyName kMainTex;
}

namespace TerrainProperties
{
FastPropertyName kWind;
FastPropertyName kWindQuality;
FastPropertyName kWindEnabled;
}

namespace TreeBillboardProperties
{
FastPropertyName kWindQuality;
FastPropertyName kTerrainTreeLightDirections;
FastPropertyName kTerrainTreeLightColors;
FastPropertyName kTreeBillboardCameraRight;
FastPropertyName kTreeBillboardCameraUp;
FastPropertyName kTreeBillboardCameraFront;
FastPropertyName kTreeBillboardCameraPos;
FastPropertyName kTreeBillboardDistances;
}

namespace TerrainTextureProperties
{
FastPropertyName kMainTex;
FastPropertyName kMainTexTexelSize;
}

namespace
{
// Each unit initialises its ids in its own order; the units run in the order below.
const bool s_TerrainPropertyNamesInitialized = [] {
    {
        using namespace TerrainDetailProperties;
        // The using directive is confined to its block because kMainTex also exists in the splat
        // and texture namespaces; two such directives in one scope would make the plain name
        // ambiguous.
        kMainTex.Init("_MainTex");
        kCutoff.Init("_Cutoff");
        // Same name as kMainTex above, kept as a separate id object.
        kGrassMainTex.Init("_MainTex");
        kMaxDistanceSqr.Init("_maxDistanceSqr");
        kCameraPosition.Init("_CameraPosition");
        kWaveAndDistance.Init("_WaveAndDistance");
        kWavingTint.Init("_WavingTint");
        kCameraRight.Init("_CameraRight");
        kCameraUp.Init("_CameraUp");
    }

    // Slot 0 is "_ST_WindVector", slot 15 "_ST_WindAnimation" and slot 16 "_WindEnabled". Too many
    // names fail to compile, but too few leave null pointers that the loop would pass to Init, so
    // kCount and this list must change together.
    static const char* const kTreeWindNames[TreeWindProperties::kCount] = {"_ST_WindVector", "_ST_WindGlobal",
        "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip", "_ST_WindBranchAnchor",
        "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",
        "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",
        "_ST_WindFrondRipple", "_ST_WindAnimation", "_WindEnabled"};
    for (int i = 0; i < TreeWindProperties::kCount; ++i)
        TreeWindProperties::kIds[i].Init(kTreeWindNames[i]);

    {
        using namespace TerrainSplatProperties;
        kControl.Init("_Control");
        kSpecColor.Init("_SpecColor");
        kShininess.Init("_Shininess");
        kSpecularTex.Init("_SpecularTex");
        kMetallicTex.Init("_MetallicTex");
        static const char* const kSplatNames[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
        static const char* const kNormalNames[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
        static const char* const kSpecularNames[4] = {"_Specular0", "_Specular1", "_Specular2", "_Specular3"};
        static const char* const kMetallicNames[4] = {"_Metallic0", "_Metallic1", "_Metallic2", "_Metallic3"};
        static const char* const kSmoothnessNames[4] = {"_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3"};
        for (int i = 0; i < 4; ++i)
            kSplat[i].Init(kSplatNames[i]);
        for (int i = 0; i < 4; ++i)
            kNormal[i].Init(kNormalNames[i]);
        for (int i = 0; i < 4; ++i)
            kSpecular[i].Init(kSpecularNames[i]);
        for (int i = 0; i < 4; ++i)
            kMetallic[i].Init(kMetallicNames[i]);
        for (int i = 0; i < 4; ++i)
            kSmoothness[i].Init(kSmoothnessNames[i]);
        kMainTex.Init("_MainTex");
    }

    // Written out in full, since kWindQuality also exists in TreeBillboardProperties.
    TerrainProperties::kWind.Init("_Wind");
    TerrainProperties::kWindQuality.Init("_WindQuality");
    // The same name as the last tree wind slot.
    TerrainProperties::kWindEnabled.Init("_WindEnabled");

    {
        using namespace TreeBillboardProperties;
        kWindQuality.Init("_WindQuality");
        kTerrainTreeLightDirections.Init("_TerrainTreeLightDirections");
        kTerrainTreeLightColors.Init("_TerrainTreeLightColors");
        kTreeBillboardCameraRight.Init("_TreeBillboardCameraRight");
        kTreeBillboardCameraUp.Init("_TreeBillboardCameraUp");
        kTreeBillboardCameraFront.Init("_TreeBillboardCameraFront");
        kTreeBillboardCameraPos.Init("_TreeBillboardCameraPos");
        kTreeBillboardDistances.Init("_TreeBillboardDistances");
    }

    TerrainTextureProperties::kMainTex.Init("_MainTex");
    TerrainTextureProperties::kMainTexTexelSize.Init("_MainTex_TexelSize");
    // The value itself carries nothing; the constant exists so that its initialiser runs.
    return true;
}();
} // namespace
