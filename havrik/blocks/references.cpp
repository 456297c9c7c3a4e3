// The reference records are header-only; this unit keeps their headers
// compiling on their own.
#include "havrik/blocks/number_reference.h"
#include "havrik/blocks/typed_references.h"
#include "havrik/blocks/cooldown.h"
#include "havrik/blocks/layer_extensions.h"
