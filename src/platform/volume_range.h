// How far an endpoint's volume goes, as a level where 1.0 is the device's
// full volume (100 %).
//
// Linux: the sound server lets a volume go past full, amplified in software;
// the desktop's mixers offer up to +11 dB, about 153 %, and so does this.
// Windows: an endpoint's master volume never goes past 1.0.
// Any thread; asks nothing of the system.
#pragma once

float VolumeCeiling();
