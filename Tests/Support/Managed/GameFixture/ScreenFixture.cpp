/*
 * Notes two screen hooks in call order and then lets the base do its work, so the screen behaves
 * as usual while under test.
 */
#include "Tests/Support/Managed/GameFixture/ScreenFixture.h"

#include "Tests/Support/Managed/GameFixture/FlowFixture.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
void GuideScreen::OnStarted()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "OnStarted");
    Base::OnStarted();
}

void GuideScreen::SetShown(bool shown)
{
    // The note goes before the base call, so it precedes whatever the base triggers.
    NoteCall(mr::Ref<OndrelEngine::Object>(this), shown ? "SetShown true" : "SetShown false");
    Base::SetShown(shown);
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::GuideScreen, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "GuideScreen");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnStarted, mr::Public).Virtual();
    MR_METHOD(c, SetShown, mr::Public).Virtual();
}
