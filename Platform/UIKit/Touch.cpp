/*
 * Converts a touch's stored window points into a view's points on request and updates the touch
 * and event state that a touch source sets before each delivery.
 */
#include "Platform/UIKit/Touch.h"

#include "Platform/UIKit/UIView.h"

CGPoint UITouch::LocationInView(const UIView* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_Location) : m_Location;
}

CGPoint UITouch::PreviousLocationInView(const UIView* view) const
{
    return view != nullptr ? view->ConvertPointFromWindow(m_PreviousLocation) : m_PreviousLocation;
}

void UITouch::SetView(UIView* view)
{
    m_View = NSRef<UIView>(view);
}

void UITouch::MoveTo(CGPoint windowPoint)
{
    // The old place must be saved before it is overwritten. From (10, 10), moving to (15, 10)
    // leaves a step of 5 between previous and current.
    m_PreviousLocation = m_Location;
    m_Location = windowPoint;
}

void UITouch::PlaceAt(CGPoint windowPoint)
{
    m_PreviousLocation = windowPoint;
    m_Location = windowPoint;
}

void UITouch::SetForce(double force, double maximumPossibleForce)
{
    m_Force = force;
    m_MaximumPossibleForce = maximumPossibleForce;
}

void UITouch::SetRadius(double radius, double tolerance)
{
    m_MajorRadius = radius;
    m_MajorRadiusTolerance = tolerance;
}

void UITouch::SetStylusAngles(double azimuth, double altitude)
{
    m_AzimuthAngle = azimuth;
    m_AltitudeAngle = altitude;
}

void UIEvent::SetTouches(const std::vector<UITouch*>& touches, double timestamp)
{
    // These are plain pointers: the event does not keep its touches alive, so the source must.
    m_AllTouches.assign(touches.begin(), touches.end());
    m_Timestamp = timestamp;
}
