/*
 * Polls mouse button 0 on each update and turns it into begin, move and end calls on the touch
 * source it derives from. Two ids carry the state between updates, with -1 for no touch. An update
 * ends old touches first, then handles a press or a move, and last a release that belongs to a
 * press of the same frame.
 */
#include "Game/Input/PointerInputHandler.h"

#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Brelloq
{
namespace
{
OndrelEngine::Vector2 Flat(OndrelEngine::Vector3 position)
{
    return OndrelEngine::Vector2(position.x, position.y);
}
} // namespace

bool PointerInputHandler::AltHeld()
{
    return OndrelEngine::Input::GetKey(static_cast<OndrelEngine::KeyCode>(307)) ||
           OndrelEngine::Input::GetKey(static_cast<OndrelEngine::KeyCode>(308));
}

void PointerInputHandler::OnEnable()
{
    Base::OnEnable();
    // OnDisable cancels open touches but leaves their ids set, so they are cleared here before the
    // next update can use them.
    primaryId = -1;
    secondaryId = -1;
}

void PointerInputHandler::OnDisable()
{
    if (primaryId != -1)
        CancelTouch(primaryId);
    if (secondaryId != -1)
        CancelTouch(secondaryId);
    Base::OnDisable();
}

mr::Ref<Gestures::Pointer> PointerInputHandler::BeginTouch(OndrelEngine::Vector2 position)
{
    return Base::BeginTouch(position, mr::New<Gestures::Tags>(tags));
}

void PointerInputHandler::Update()
{
    const bool released = OndrelEngine::Input::GetMouseButtonUp(0);
    bool endedPrimary = false;
    // Ending the old touch before the press is read frees primaryId, so a release and a new press
    // in one frame give two touches. endedPrimary then keeps the last step from ending the new
    // one.
    if (released && primaryId != -1)
    {
        EndTouch(primaryId);
        primaryId = -1;
        endedPrimary = true;
    }
    if (emulateSecondPointer && secondaryId >= 0 && !AltHeld())
    {
        EndTouch(secondaryId);
        secondaryId = -1;
    }
    if (OndrelEngine::Input::GetMouseButtonDown(0))
    {
        lastPosition = OndrelEngine::Input::get_mousePosition();
        // With a secondary touch already placed, a press with Alt held falls through and starts
        // the primary one.
        if (emulateSecondPointer && AltHeld() && secondaryId == -1)
            secondaryId = BeginTouch(Flat(lastPosition))->get_Id();
        else if (primaryId == -1)
            primaryId = BeginTouch(Flat(lastPosition))->get_Id();
    }
    else if (OndrelEngine::Input::GetMouseButton(0))
    {
        const OndrelEngine::Vector3 position = OndrelEngine::Input::get_mousePosition();
        if (position != lastPosition)
        {
            lastPosition = position;
            // A held button moves the secondary touch only while there is no primary touch;
            // otherwise the primary one moves alone.
            if (secondaryId >= 0 && primaryId == -1)
                MoveTouch(secondaryId, Flat(position));
            else if (primaryId != -1)
                MoveTouch(primaryId, Flat(position));
        }
    }
    // A touch that began and ended in this same frame.
    if (released && !endedPrimary && primaryId != -1)
    {
        EndTouch(primaryId);
        primaryId = -1;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PointerInputHandler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PointerInputHandler");
    MR_FIELD(c, tags, mr::Private);
    MR_FIELD(c, emulateSecondPointer, mr::Public);
    MR_FIELD(c, primaryId, mr::Private);
    MR_FIELD(c, secondaryId, mr::Private);
    MR_FIELD(c, lastPosition, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
