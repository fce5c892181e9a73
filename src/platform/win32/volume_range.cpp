// SetMasterVolumeLevelScalar takes 0.0 to 1.0; there is no boost.
#include "platform/volume_range.h"

float VolumeCeiling() {
    return 1.0f;
}
