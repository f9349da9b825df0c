/*
 * Checks the name tables behind the built-in shader parameters: lookup from name to index, the way
 * back from index to name, and array sizes. The tables are global state, so each test calls
 * InitBuiltinShaderParamNames before its first lookup. The second test also takes the tables down
 * and builds them again, and leaves them built at its end.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

TEST(BuiltinShaderParamNames, LookupsNamesAndArraySizes)
{
    InitBuiltinShaderParamNames();
    using Find = bool (*)(const char*, int&);
    struct Case
    {
        Find find;
        const char* name;
        int index;
    };
    const Case cases[] = {
        {&FindBuiltinVectorParam, "ondrel_LightmapST", 65},
        {&FindBuiltinVectorParam, "glstate_light2_position", 10},
        {&FindBuiltinVectorParam, "ondrel_LightPosition", 8},
        {&FindBuiltinVectorParam, "_ShadowOffsets", 48},
        {&FindBuiltinVectorParam, "ondrel_MotionVectorsParams", 116},
        {&FindBuiltinInstanceMatrixParam, "_Object2World", 0},
        {&FindBuiltinInstanceMatrixParam, "ondrel_MatrixVP", 5},
        {&FindBuiltinMatrixParam, "_World2Shadow2", 8},
        {&FindBuiltinMatrixParam, "_LightMatrix0", 15},
        {&FindBuiltinMatrixParam, "ondrel_WorldToShadow", 6},
        {&FindBuiltinTexEnvParam, "grey", 4},
        {&FindBuiltinTexEnvParam, "ondrel_ProbeVolumeSH", 22},
    };
    for (const Case& c : cases)
    {
        // No expected index is -7, so a lookup that returns true without writing its result fails
        // the comparison below.
        int index = -7;
        EXPECT_TRUE(c.find(c.name, index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    // Unknown names (case matters) leave the index untouched.
    for (const char* name : {"ondrel_lightmapST", "White", "", "_Object2World"})
    {
        int index = -7;
        EXPECT_FALSE(FindBuiltinVectorParam(name, index)) << name;
        EXPECT_FALSE(FindBuiltinTexEnvParam(name, index)) << name;
        EXPECT_EQ(index, -7);
    }
    int index = -7;
    // The instance matrix lookup above resolves this name to 0; the plain matrix lookup must not
    // know it.
    EXPECT_FALSE(FindBuiltinMatrixParam("_Object2World", index));

    // Every primary name finds its own index.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), index) && index == i) << i;
    // && runs the lookup first, so index already holds its result when it is compared with i.
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), index) && index == i) << i;
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
        EXPECT_TRUE(FindBuiltinTexEnvParam(GetBuiltinTexEnvParamName(i), index) && index == i) << i;
    EXPECT_STREQ(GetBuiltinVectorParamName(117), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixParamName(22), "<noninit>");
    EXPECT_STREQ(GetBuiltinTexEnvParamName(23), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorParamName(-1), "<noninit>");

    // An array reports its length at its first index. The light positions start at 8 with 8
    // entries, so glstate_light2_position at 10 is entry 2, while index 9, inside the array,
    // reports 1.
    EXPECT_EQ(GetBuiltinVectorParamArraySize(8), 8);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(48), 4);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(88), 6);
    EXPECT_EQ(GetBuiltinVectorParamArraySize(9), 1);
    EXPECT_EQ(GetBuiltinMatrixParamArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixParamArraySize(0), 1);
}

TEST(BuiltinShaderParamNames, SecondInitialisationDoesNothing)
{
    InitBuiltinShaderParamNames();
    InitBuiltinShaderParamNames();
    // One cleanup frees the only set of tables (a second set would also leak).
    CleanupBuiltinShaderParamNames();
    int index = -7;
    EXPECT_FALSE(FindBuiltinTexEnvParam("white", index));
    EXPECT_EQ(index, -7);
    InitBuiltinShaderParamNames();
    EXPECT_TRUE(FindBuiltinTexEnvParam("white", index));
}
