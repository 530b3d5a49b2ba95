#include "platform/haptics.h"

namespace Haptics {

void selectionClick() {}

} // namespace Haptics
