// RectTransform: the transform of user-interface objects. Besides position, rotation and scale
// it lays out a rectangle relative to its parent's rectangle (anchors, anchored position, size
// delta, pivot) and keeps the local position and the layout consistent both ways: layout edits
// move the transform, outside moves change the anchored position. Main thread only.
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

// Sent to the game object whose rectangle changed size or offset, children before parents.
extern MessageIdentifier kRectTransformDimensionsChange;
// Broadcast over the subtree when a rect transform component is removed.
extern MessageIdentifier kRectTransformRemoved;

namespace UI
{
class RectTransform : public Transform
{
public:
    explicit RectTransform(MemLabelId label);
    ~RectTransform() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void Reset() override;
    // Sizes the rectangle to a sprite renderer's sprite on the same game object.
    void ResetFromSiblings() override;
    void Deactivate(int deactivationMode) override;
    void ResetLayout() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(RectTransform)

    // Both bring pending outside moves in first; GetRect also recomputes a dirty rectangle.
    Rectf GetRect();
    Vector2f GetAnchoredPosition();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }

    // Values within 10 units in the last place of the stored ones change nothing.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores the anchored position as it is (a plain transform replaced by this one).
    void SetAnchoredPositionWithoutUpdate(const Vector2f& value) { m_AnchoredPosition = value; }

    // Turns outside moves of this transform and its marked ancestors' subtree into anchored
    // positions, parents first. Does nothing inside another rect transform operation.
    void PullTransformChanges(bool useSetter);
    // Recomputes position and rectangle; when the rectangle changed, the rect children follow
    // and (with sendMessages) this game object hears "OnRectTransformDimensionsChange".
    void UpdateRect(bool sendMessages);
    // Re-parenting: the world position and rectangle size before the move, and the size delta
    // and anchored position that keep both after a move that keeps the world pose.
    void RecordForReparent(Vector3f& worldPosition, Vector2f& rectSize);
    void RestoreAfterReparent(const Vector3f& worldPosition, const Vector2f& rectSize, bool sendMessages);
    // Asks the managed side to reapply the properties its layout components drive.
    void SendReapplyDrivenProperties();

    // Per-frame: every rect transform moved from outside since the last call takes its new
    // anchored position.
    static void UpdateAllRectTransforms();
    static int GetGlobalTChangeSystem();
    static int GetParentHierarchyChangeSystem();
    // Rect transform operations in progress (a plain counter, main thread).
    static int GetNestingCount();

    static void InitializeClass();
    static void CleanupClass();
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    // The animation binding's custom type.
    static constexpr int kAnimationBindingType = 28;

private:
    enum UpdateFlags : uint32_t
    {
        kPositionChanged = 1,
        kRectChanged = 2,
    };
    // The anchors' reference points in the parent's rectangle (the zero rectangle without one).
    void GetAnchorReferences(Vector2f& minRef, Vector2f& maxRef);
    Vector2f GetPivotReference();
    uint32_t UpdateRectAndPosition();
    // True when the local position moved.
    bool StoreLocalPositionFromLayout(const Vector2f& pivotReference);
    void SyncAnchoredPosition(bool useSetter);
    void SetLayoutValue(Vector2f& field, const Vector2f& value);

    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    bool m_AnchoredPositionAuthoritative = false;
    bool m_RectDirty = true;
};
} // namespace UI

// True when the two floats are within 10 units in the last place (+0 and -0 are equal).
bool RectTransformApproximately(float a, float b);
