// Touch and event objects of the UIKit stand-in: a UITouch keeps the view it began in, its
// phase, time, tap count, type, force and its current and previous places in window points;
// a UIEvent carries every touch that is down. The touch sources (TouchSources.h) make and
// update them. Main thread only (reference counts may be dropped anywhere).
#pragma once

#include <vector>

#include "Platform/Foundation/NSObject.h"
#include "Platform/UIKit/UIGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase : int
{
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

enum UITouchType : int
{
    UITouchTypeDirect = 0,
    UITouchTypeIndirect = 1,
    UITouchTypeStylus = 2,
};

enum UIForceTouchCapability : int
{
    UIForceTouchCapabilityUnknown = 0,
    UIForceTouchCapabilityUnavailable = 1,
    UIForceTouchCapabilityAvailable = 2,
};

class UITouch : public NSObject
{
public:
    /// The force of a full press on a force-sensing screen.
    static constexpr double kMaximumPossibleForce = 20.0 / 3.0;

    const char* ClassName() const override { return "UITouch"; }

    /// The view the touch began in (kept for the touch's life), or null.
    UIView* View() const { return m_View.Get(); }
    UITouchPhase Phase() const { return m_Phase; }
    /// Seconds on the run loop's clock.
    double Timestamp() const { return m_Timestamp; }
    int TapCount() const { return m_TapCount; }
    UITouchType Type() const { return m_Type; }
    /// The place in a view's points; null `view`: window points.
    CGPoint LocationInView(const UIView* view) const;
    CGPoint PreviousLocationInView(const UIView* view) const;
    /// Positions a stylus gives between screen samples; the stand-in has no finer ones.
    CGPoint PreciseLocationInView(const UIView* view) const { return LocationInView(view); }
    CGPoint PrecisePreviousLocationInView(const UIView* view) const { return PreviousLocationInView(view); }
    double AzimuthAngleInView(const UIView*) const { return m_AzimuthAngle; }
    double AltitudeAngle() const { return m_AltitudeAngle; }
    double MajorRadius() const { return m_MajorRadius; }
    double MajorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    double Force() const { return m_Force; }
    double MaximumPossibleForce() const { return m_MaximumPossibleForce; }

    // The touch source's side.
    void SetView(UIView* view);
    void SetPhase(UITouchPhase phase) { m_Phase = phase; }
    void SetTimestamp(double timestamp) { m_Timestamp = timestamp; }
    void SetTapCount(int tapCount) { m_TapCount = tapCount; }
    void SetType(UITouchType type) { m_Type = type; }
    /// The new place in window points; the old one becomes the previous place.
    void MoveTo(CGPoint windowPoint);
    /// Both places at once (a touch that begins).
    void PlaceAt(CGPoint windowPoint);
    void SetForce(double force, double maximumPossibleForce);
    void SetRadius(double radius, double tolerance);
    void SetStylusAngles(double azimuth, double altitude);

private:
    NSRef<UIView> m_View;
    UITouchPhase m_Phase = UITouchPhaseBegan;
    double m_Timestamp = 0.0;
    int m_TapCount = 1;
    UITouchType m_Type = UITouchTypeDirect;
    CGPoint m_Location;
    CGPoint m_PreviousLocation;
    double m_AzimuthAngle = 0.0;
    double m_AltitudeAngle = 0.0;
    double m_MajorRadius = 0.0;
    double m_MajorRadiusTolerance = 0.0;
    double m_Force = 0.0;
    double m_MaximumPossibleForce = 0.0;
};

class UIEvent : public NSObject
{
public:
    const char* ClassName() const override { return "UIEvent"; }
    /// Every touch of the event: those that changed and those still down.
    const std::vector<UITouch*>& AllTouches() const { return m_AllTouches; }
    double Timestamp() const { return m_Timestamp; }

    /// The source fills the event before each delivery (the list keeps its storage).
    void SetTouches(const std::vector<UITouch*>& touches, double timestamp);

private:
    std::vector<UITouch*> m_AllTouches;
    double m_Timestamp = 0.0;
};
