// A fixture class of "GameFixture.dll" for the object utilities' tests: a UI event relay whose
// refresh hook records "Relay.Refresh".
#pragma once

#include "Game/View/UiEventRelay.h"

namespace GameFixture
{
class RecordingRelay : public Brelloq::UiEventRelay
{
    MR_CLASS(RecordingRelay, Brelloq::UiEventRelay)
public:
    void ctor() { Base::ctor(); }
    void Refresh() override;
};
} // namespace GameFixture
