/*
 * Registers both recording classes with the managed runtime under their script names; of the two,
 * only MoveRecording is marked serializable.
 */
#include "Game/Pieces/MoveRecording.h"

MR_DESCRIBE(Brelloq::MoveRecording, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MoveRecording").Serializable();
    MR_FIELD(c, moves, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::MoveRecordingRegistry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MoveRecordingRegistry");
    MR_FIELD(c, recordings, mr::Public);
    MR_CTOR(c, ctor);
}
