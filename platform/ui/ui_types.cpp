#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"

namespace eng {

void registerUiTypes(Registry&) {}

}  // namespace eng
