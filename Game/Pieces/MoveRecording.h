// MoveRecording and MoveRecordingRegistry: the rolls of a hinge-rolling piece in the order they
// were made, and the shared asset that keeps every recording (the last one is the guide's).
// Main thread.
#pragma once

#include "Game/Pieces/RollEvent.h"
#include "Game/Singletons/AssetSingleton.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class MoveRecording : public mr::Object
{
    MR_CLASS(MoveRecording, mr::Object)
public:
    using RollList = System::Collections::Generic::List<mr::Ref<RollEvent>>;
    mr::Ref<RollList> moves;

    void ctor()
    {
        Base::ctor();
        moves = mr::New<RollList>();
    }
};

class MoveRecordingRegistry : public AssetSingleton<MoveRecordingRegistry>
{
    MR_CLASS(MoveRecordingRegistry, AssetSingleton<MoveRecordingRegistry>)
public:
    using RecordingList = System::Collections::Generic::List<mr::Ref<MoveRecording>>;
    mr::Ref<RecordingList> recordings;

    void ctor()
    {
        recordings = mr::New<RecordingList>();
        Base::ctor();
    }
};
} // namespace Brelloq
