/*
 * Describes the image effect base and its public support flags to the managed runtime.
 */
#include "Game/View/ImageEffectBase.h"

MR_DESCRIBE(Brelloq::ImageEffectBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ImageEffectBase");
    MR_FIELD(c, halfFloatTargetsSupported, mr::Public);
    MR_FIELD(c, computeSupported, mr::Public);
    MR_FIELD(c, effectSupported, mr::Public);
    MR_CTOR(c, ctor);
}
