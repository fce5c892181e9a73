// No icons yet on Windows: every row shows the generic application icon.
#include "platform/application_icons.h"

IconPixels LoadApplicationIcon(const IconRequest&) {
    return {};
}
