// The serialisation of the endpoint lists.
//
// One recursive lock, AudioData.lock, guards both lists and every field of
// their records. Holders:
//  - the notification listener's handlers that touch the lists, for the
//    length of one handler;
//  - RefreshDevices and SetDefaultDevice, for the whole call;
//  - the user-interface thread across a table's row loop. Recursive, because
//    a button in that loop calls SetDefaultDevice, which rebuilds both lists
//    on the same thread. The loop stops after such a call: the rebuild has
//    replaced the records it was walking.
//
// Deadlock freedom: the user-interface thread calls into the audio service
// while it holds the lock (readings, the default switch, a listing) and may
// wait there for the system (on Windows; on Linux only for the sound server
// connection's own lock, never for the server). That is safe because the service delivers
// notices from a thread of its own, never from the thread whose replies the
// user-interface thread waits for, so a handler blocked on this lock never
// holds up a reply. The model itself never waits for a notification thread,
// and no handler calls into the service while it holds the lock.
#pragma once

#include <mutex>

using DeviceLock = std::recursive_mutex;
using DeviceLockGuard = std::lock_guard<std::recursive_mutex>;
