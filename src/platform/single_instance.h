// One running copy of the program per settings file: copies that would share
// their settings are one instance; the first one started holds the claim
// until it ends (a crash included, the claim goes with the process), and a
// later start asks it to bring its window up instead of running beside it.
#pragma once

#include <functional>
#include <string>

struct GLFWwindow;

// True when this process now holds the claim for key (the settings file's
// path). False when another process holds it: that one has been asked to
// show its window (or did not answer within about two seconds, which one
// line says), and this one should end.
bool ClaimSingleInstance(const std::string& key);

// In the process that holds the claim: from now on a later start's request
// runs onShow on the user-interface thread (one that came earlier runs at
// once after this call). window is the one to bring up; an empty onShow
// stops taking requests.
void ListenForShowRequests(GLFWwindow* window, std::function<void()> onShow);
