#pragma once

// Brings the current user's Run entry in line with enabled.
void SetAutostart(bool enabled);
