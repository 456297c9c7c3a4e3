// Variables that can be read and written as either a float or an integer,
// whatever they store (a NumberReference points to one of these).
#pragma once
#include "havrik/core/script_obj_variable.h"

namespace havrik {

class NumberVariable : public ScriptObj_Variable {
  RS_OBJECT(NumberVariable, ScriptObj_Variable)

 public:
  virtual float GetFloat() const = 0;
  virtual int32_t GetInt() const = 0;
  virtual void Set(float f) = 0;
  virtual void Set(int32_t i) = 0;
};

}  // namespace havrik
