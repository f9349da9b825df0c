// Shader property ids of the terrain, tree, wind and billboard units. Each is set to -1 and then
// initialised from its name during static initialisation (resolved when the property-name
// registry starts). Read on any thread after start-up.
#pragma once

#include "Runtime/Shaders/FastPropertyName.h"

namespace TerrainDetailProperties
{
extern FastPropertyName kMainTex;
extern FastPropertyName kCutoff;
extern FastPropertyName kGrassMainTex; // the grass shader's own "_MainTex"
extern FastPropertyName kMaxDistanceSqr;
extern FastPropertyName kCameraPosition;
extern FastPropertyName kWaveAndDistance;
extern FastPropertyName kWavingTint;
extern FastPropertyName kCameraRight;
extern FastPropertyName kCameraUp;
}

namespace TreeWindProperties
{
inline constexpr int kCount = 17;
// "_ST_WindVector" through "_ST_WindAnimation", then "_WindEnabled".
extern FastPropertyName kIds[kCount];
}

namespace TerrainSplatProperties
{
extern FastPropertyName kControl;
extern FastPropertyName kSpecColor;
extern FastPropertyName kShininess;
extern FastPropertyName kSpecularTex;
extern FastPropertyName kMetallicTex;
extern FastPropertyName kSplat[4];
extern FastPropertyName kNormal[4];
extern FastPropertyName kSpecular[4];
extern FastPropertyName kMetallic[4];
extern FastPropertyName kSmoothness[4];
extern FastPropertyName kMainTex;
}

namespace TerrainProperties
{
extern FastPropertyName kWind;
extern FastPropertyName kWindQuality;
extern FastPropertyName kWindEnabled;
}

namespace TreeBillboardProperties
{
extern FastPropertyName kWindQuality;
extern FastPropertyName kTerrainTreeLightDirections;
extern FastPropertyName kTerrainTreeLightColors;
extern FastPropertyName kTreeBillboardCameraRight;
extern FastPropertyName kTreeBillboardCameraUp;
extern FastPropertyName kTreeBillboardCameraFront;
extern FastPropertyName kTreeBillboardCameraPos;
extern FastPropertyName kTreeBillboardDistances;
}

namespace TerrainTextureProperties
{
extern FastPropertyName kMainTex;
extern FastPropertyName kMainTexTexelSize;
}
