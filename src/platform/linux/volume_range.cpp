// The sound server's volumes go past PA_VOLUME_NORM; PA_VOLUME_UI_MAX is
// where the desktop's mixers stop.
#include "platform/volume_range.h"

#include <pulse/volume.h>

float VolumeCeiling() {
    static const float ceiling = static_cast<float>(PA_VOLUME_UI_MAX) / PA_VOLUME_NORM;
    return ceiling;
}
