/*
 * Describes CloudEvents to the managed runtime: each of its seven events has a private field for
 * its handlers, a public pair of methods to add and remove one, and a public method to raise it.
 */
#include "Game/Online/CloudEvents.h"

MR_DESCRIBE(Brelloq::CloudEvents, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CloudEvents");
    MR_FIELD(c, initializeCompleted, mr::Private);
    MR_FIELD(c, signedInChanged, mr::Private);
    MR_FIELD(c, signInFailed, mr::Private);
    MR_FIELD(c, playerImageChanged, mr::Private);
    MR_FIELD(c, cloudSaveCompleted, mr::Private);
    MR_FIELD(c, cloudLoadCompleted, mr::Private);
    MR_FIELD(c, newCloudValues, mr::Private);
    MR_CTOR(c, ctor);
    // The add_ and remove_ prefixes follow the managed runtime's convention for event accessors.
    // An event added to the class needs entries in all three groups: its field above, its accessor
    // pair here and its Raise method below.
    MR_METHOD(c, add_InitializeCompleted, mr::Public);
    MR_METHOD(c, remove_InitializeCompleted, mr::Public);
    MR_METHOD(c, add_SignedInChanged, mr::Public);
    MR_METHOD(c, remove_SignedInChanged, mr::Public);
    MR_METHOD(c, add_SignInFailed, mr::Public);
    MR_METHOD(c, remove_SignInFailed, mr::Public);
    MR_METHOD(c, add_PlayerImageChanged, mr::Public);
    MR_METHOD(c, remove_PlayerImageChanged, mr::Public);
    MR_METHOD(c, add_CloudSaveCompleted, mr::Public);
    MR_METHOD(c, remove_CloudSaveCompleted, mr::Public);
    MR_METHOD(c, add_CloudLoadCompleted, mr::Public);
    MR_METHOD(c, remove_CloudLoadCompleted, mr::Public);
    MR_METHOD(c, add_NewCloudValues, mr::Public);
    MR_METHOD(c, remove_NewCloudValues, mr::Public);
    MR_METHOD(c, RaiseInitializeCompleted, mr::Public);
    MR_METHOD(c, RaiseSignedInChanged, mr::Public);
    MR_METHOD(c, RaiseSignInFailed, mr::Public);
    MR_METHOD(c, RaisePlayerImageChanged, mr::Public);
    MR_METHOD(c, RaiseCloudSaveCompleted, mr::Public);
    MR_METHOD(c, RaiseCloudLoadCompleted, mr::Public);
    MR_METHOD(c, RaiseNewCloudValues, mr::Public);
}
