// LetterSpacingEffect: a mesh effect beside a UI text that spreads the characters of each line
// apart (or pulls them together) by a per-character offset once the text's geometry is built,
// keeping each line where its alignment puts it: a left-aligned line keeps its first character,
// a right-aligned one its last, a centred one spreads both ways. Right-to-left languages get no
// extra spacing. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Graphics/BaseMeshEffect.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class LetterSpacingEffect : public OndrelEngine::UI::BaseMeshEffect
{
    MR_CLASS(LetterSpacingEffect, OndrelEngine::UI::BaseMeshEffect)
public:
    using VertexList = System::Collections::Generic::List<OndrelEngine::UIVertex>;

    // Extra space between characters, in hundredths of the font size.
    float letterSpacing;
    // A spacing that is not a finite number was reported (once per component).
    bool nonFiniteWarned;

    void ctor();

    // 0 while the applied language is right-to-left, else letterSpacing.
    float get_Spacing();
    // A changed value is stored and the graphic's geometry rebuilt.
    void set_Spacing(float value);

    void ModifyMesh(mr::Ref<OndrelEngine::UI::VertexHelper> builder) override;
    // Moves the six vertices of every character of the text beside it; stops (keeping what moved)
    // at the first character whose vertices the list lacks.
    void ModifyVertices(mr::Ref<VertexList> vertices);
    // The horizontal share of a line's spread that an alignment value (0 to 8) puts left of it.
    static float AlignmentFactor(int32_t alignment);
};
} // namespace Brelloq
