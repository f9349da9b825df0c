// The main module's animatable values: three main settings by their bare stored names, then the
// start values and gravity of the main module.
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

// Lets an animation read and write the main module's values by row number, where a row's place in
// this table is the number used throughout. RegisterBindings hands each name's hash and row to the
// binding table, and GetValue and SetValue later receive that row back. Both pass through the same
// helpers, which turn a row into a curve or a colour component, so the table, the helpers' row
// ranges and the type chosen at registration must change together. SetValue also applies each
// curve's own rule after the write.
const char* const InitialModulePropertyBindings::kNames[kRowCount] = {
    "looping",
    "simulationSpeed",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startLifetime.minScalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSpeed.minScalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSize.minScalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeY.minScalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startSizeZ.minScalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationX.minScalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotationY.minScalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startRotation.minScalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier.scalar",
    "InitialModule.gravityModifier.minScalar",
};

namespace
{
// The rule travels with the curve so that SetValue can write first and pick the matching
// validation afterwards, without a second switch over the rows.
enum InitialBindingCurveRule
{
    kInitialBindingLifetime,
    kInitialBindingBounded,
    kInitialBindingRange,
    kInitialBindingRebuild,
};

// Rows 3 to 18 and 28, 29: the curve of a row and its rule (two rows per curve).
MinMaxCurve* InitialBindingRowCurve(InitialModule& m, int32_t index, InitialBindingCurveRule& rule)
{
    // Each pair is the scalar row followed by the minScalar row. The rule is written only when a
    // curve is returned, so a caller must test for null before reading it.
    switch (index)
    {
    case 3: case 4: rule = kInitialBindingLifetime; return &m.startLifetime;
    case 5: case 6: rule = kInitialBindingBounded; return &m.startSpeed;
    case 7: case 8: rule = kInitialBindingRange; return &m.startSize;
    case 9: case 10: rule = kInitialBindingRange; return &m.startSizeY;
    case 11: case 12: rule = kInitialBindingRange; return &m.startSizeZ;
    case 13: case 14: rule = kInitialBindingRebuild; return &m.startRotationX;
    case 15: case 16: rule = kInitialBindingRebuild; return &m.startRotationY;
    case 17: case 18: rule = kInitialBindingRebuild; return &m.startRotation;
    case 28: case 29: rule = kInitialBindingBounded; return &m.gravityModifier;
    default: return nullptr;
    }
}

void ApplyInitialBindingCurveRule(MinMaxCurve& curve, InitialBindingCurveRule rule)
{
    switch (rule)
    {
    case kInitialBindingLifetime: ValidateMinMaxCurveMinimum(curve, InitialModule::kMinimumStartLifetime); break;
    case kInitialBindingBounded: ValidateMinMaxCurveBounded(curve); break;
    case kInitialBindingRange: ValidateMinMaxCurveRange(curve); break;
    case kInitialBindingRebuild: ValidateMinMaxCurveFinite(curve); break;
    }
}

float* InitialBindingColorComponent(InitialModule& m, int32_t index)
{
    // Null means "not a colour row", which lets callers try this helper on any index.
    if (index < 19 || index > 26)
        return nullptr;
    ColorRGBAf& color = index < 23 ? m.startColor.minColor : m.startColor.maxColor;
    float ColorRGBAf::*const kComponents[4] = {&ColorRGBAf::r, &ColorRGBAf::g, &ColorRGBAf::b, &ColorRGBAf::a};
    // Rows 19 to 22 are minColor and 23 to 26 maxColor, both in r, g, b, a order. Row 24 gives (24
    // - 19) % 4 = 1, the g of maxColor.
    return &(color.*kComponents[(index - 19) % 4]);
}
} // namespace

void InitialModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // Row 0 is the one bool here. Row 27 is registered as a float because it holds a fraction from
    // 0 to 1.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float InitialModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const ParticleSystemMainSettings& settings = system.GetMainSettings();
    // The cast is there because the row helpers take a module they can write to; nothing is
    // changed through it here.
    InitialModule& m = const_cast<ParticleSystem&>(system).GetModules().initial;
    switch (index)
    {
    case 0: return settings.looping ? 1.0f : 0.0f;
    case 1: return settings.simulationSpeed;
    case 2: return settings.startDelay.scalar;
    case 27: return m.randomizeRotationDirection;
    default: break;
    }
    InitialBindingCurveRule rule;
    // Scalars sit on odd rows up to 18, but the colours and row 27 shift the gravity pair, so
    // there the even row 28 is the scalar. Row 3 gives true == true and row 28 false == false,
    // both scalar; row 29 gives true == false, so minScalar.
    if (const MinMaxCurve* curve = InitialBindingRowCurve(m, index, rule))
        return (index % 2 == 1) == (index < 28) ? curve->scalar : curve->minScalar;
    if (const float* component = InitialBindingColorComponent(m, index))
        return *component;
    // An index outside the table matches no helper and reads as 0.
    return 0.0f;
}

void InitialModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    ParticleSystemMainSettings& settings = system.GetMainSettings();
    // The main settings rows go through the system's own accessors and do not wait.
    switch (index)
    {
    // Values within 0.001 of zero count as off, so 0.0005 stops looping and -1 turns it on. NaN
    // fails both comparisons and also reads as off.
    case 0: settings.looping = value < -0.001f || value > 0.001f; return;
    case 1: settings.SetSimulationSpeed(value); return;
    case 2:
        // NaN becomes a delay of 0. The rebuild follows the write so that it works from the new
        // scalar.
        settings.startDelay.scalar = std::isnan(value) ? 0.0f : value;
        RebuildMinMaxCurve(settings.startDelay);
        return;
    default: break;
    }
    // The wait comes before the module is touched, since a step still running may be using these
    // values.
    SyncParticleSystemForSet(system);
    InitialModule& m = system.GetModules().initial;
    if (index == 27)
    {
        m.randomizeRotationDirection = ClampParticleValue(value, 0.0f, 1.0f);
        return;
    }
    // Colour components are stored as given, with no clamp and no curve rule.
    if (float* component = InitialBindingColorComponent(m, index))
    {
        *component = value;
        return;
    }
    InitialBindingCurveRule rule;
    MinMaxCurve* curve = InitialBindingRowCurve(m, index, rule);
    // The rows that get this far all have a curve; the test catches a row added to the names but
    // not to the switch.
    if (curve == nullptr)
        return;
    // ".scalar" rows are the odd ones up to 18 and row 28.
    const bool scalarRow = (index % 2 == 1) == (index < 28);
    if (scalarRow)
    {
        curve->scalar = value;
        RebuildMinMaxCurve(*curve);
    }
    else
        curve->minScalar = value;
    SyncParticleSystemForSet(system);
    // The rule gets the whole curve, whichever of its two scalars was just written.
    ApplyInitialBindingCurveRule(*curve, rule);
}
