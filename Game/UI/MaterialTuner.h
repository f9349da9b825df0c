// MaterialTuner: a developer panel of eight labelled sliders (drawn with the immediate-mode GUI)
// that edit five shader floats and the red, green and blue of a tint, and push them into a
// material. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class MaterialTuner : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(MaterialTuner, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kRows = 8;

    float parameter1;
    float parameter2;
    float parameter3;
    float parameter4;
    float parameter5;
    OndrelEngine::Color tint;
    mr::Ref<OndrelEngine::Material> material;

    void ctor();
    // The five floats and the tint into the material (nothing without one).
    void Apply();
    void OnGUI();
    void Noop() {}
    // Row i's value, and its range; SetRow writes a row's value back.
    float Row(int32_t row);
    void SetRow(int32_t row, float value);
    static float RowMaximum(int32_t row);
    static mr::String RowLabel(int32_t row);
};
} // namespace Brelloq
