// Registry operations, Linux implementation, for the one key the program
// uses: HKEY_CURRENT_USER "SOFTWARE\Microsoft\Windows\CurrentVersion\Run".
// A value under it is an XDG autostart entry "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart). Any other key or value
// kind is an error status, never a stray file.
#pragma once

#include "platform/linux/win_types.h"

HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
constexpr DWORD REG_SZ = 1;

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
constexpr DWORD RRF_RT_REG_SZ = 0x2;
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type,
                     PVOID data, LPDWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
LSTATUS RegCloseKey(HKEY key);
