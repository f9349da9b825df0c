/*
 * Describes the storage and provider interfaces to the managed runtime, so that their members can
 * be found by name and the classes that declare them with Implements can be matched to them. A
 * method added to either interface needs an entry here and in the descriptions of its implementing
 * classes.
 */
#include "Game/Online/IGameServicesProvider.h"

MR_DESCRIBE_INTERFACE(Brelloq::ICloudStorage, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ICloudStorage");
    MR_METHOD(c, Save, mr::Public).Virtual();
    MR_METHOD(c, Load, mr::Public).Virtual();
    MR_METHOD(c, Synchronize, mr::Public).Virtual();
    MR_METHOD(c, Delete, mr::Public).Virtual();
    MR_METHOD(c, RemoveUnregistered, mr::Public).Virtual();
    MR_METHOD(c, DeleteAll, mr::Public).Virtual();
}

// A null second accessor makes a property read-only; CloudSaveEnabled is the only one with a
// setter. Storage can be replaced on GameCenterProvider itself, but not through this interface.
MR_DESCRIBE_INTERFACE(Brelloq::IGameServicesProvider, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IGameServicesProvider");
    c.Property("ServiceName", MR_METHOD(c, get_ServiceName, mr::Public).Virtual().Info(), nullptr);
    c.Property("ServiceText1", MR_METHOD(c, get_ServiceText1, mr::Public).Virtual().Info(), nullptr);
    c.Property("ServiceText2", MR_METHOD(c, get_ServiceText2, mr::Public).Virtual().Info(), nullptr);
    c.Property("ServiceText3", MR_METHOD(c, get_ServiceText3, mr::Public).Virtual().Info(), nullptr);
    c.Property("PlayerImage", MR_METHOD(c, get_PlayerImage, mr::Public).Virtual().Info(), nullptr);
    c.Property("IsSignedIn", MR_METHOD(c, get_IsSignedIn, mr::Public).Virtual().Info(), nullptr);
    c.Property("CloudSaveEnabled", MR_METHOD(c, get_CloudSaveEnabled, mr::Public).Virtual().Info(),
        MR_METHOD(c, set_CloudSaveEnabled, mr::Public).Virtual().Info());
    c.Property("Storage", MR_METHOD(c, get_Storage, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, SignIn, mr::Public).Virtual();
    MR_METHOD(c, SignOut, mr::Public).Virtual();
    MR_METHOD(c, LoadUsers, mr::Public).Virtual();
}
