// Shader: the shader asset, in its least form so far: a named asset that the built-in resources
// file and scenes can hold and that start-up finds under its name ("Internal-ErrorShader.shader").
// Its parsed form, passes and programs come with the shader assets themselves. Main thread.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

class Shader : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit Shader(MemLabelId label);
    ~Shader() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(Shader)
};
