#!/usr/bin/env bash
# The boundaries of docs/architecture.md, checked on the sources:
#  1. the import arrows: a folder of src/ includes its own headers and those
#     of folders below it, never one above or beside it
#       app > ui > desktop > audio, window > util > platform
#  2. only src/platform/ includes a platform's own files (platform/linux/,
#     platform/win32/); the rest of the program sees the service headers
#  3. no Windows type or call name outside src/platform/win32/: the program
#     and the Linux services speak in the program's own terms
# Usage: layering_test.sh SRC_DIR      check the tree
#        layering_test.sh --self-test  plant one fault of each kind in a copy
#                                      of a small tree and expect each caught
set -euo pipefail

# Windows names that have no business outside the Windows files: SDK types,
# Core Audio and COM interfaces and calls, shell, window-message and registry
# calls. Whole words; a name ending in W is the SDK's wide-character form.
windows_names=(
  HRESULT HWND HKEY HICON HINSTANCE HMODULE HANDLE LRESULT LPARAM WPARAM LPCWSTR LPWSTR LPCSTR
  DWORD WORD UINT BOOL LONG ULONG WCHAR LSTATUS GUID CLSID REFIID PROPVARIANT PROPERTYKEY
  'IMMDevice[A-Za-z]*' IMMNotificationClient 'IAudio[A-Z][A-Za-z]*' IPolicyConfig IPropertyStore
  IUnknown ISimpleAudioVolume CoCreateInstance CoInitializeEx CoTaskMemFree PropVariantClear
  EDataFlow ERole eRender eCapture eAll eConsole eMultimedia eCommunications 'DEVICE_STATE_[A-Z]+'
  S_OK S_FALSE E_FAIL E_POINTER E_NOINTERFACE E_NOTIMPL SUCCEEDED FAILED STDMETHODCALLTYPE CALLBACK
  'Shell_NotifyIcon[AW]?' NOTIFYICONDATAW 'NIM_[A-Z]+' MAKELPARAM LOWORD HIWORD
  # Window messages by name: X11 has WM_STATE, WM_CLASS and the like of its own.
  'WM_(APP|USER|COMMAND|CONTEXTMENU|SETICON|SETTINGCHANGE|HOTKEY|POWERBROADCAST|[LMR]BUTTON(UP|DOWN))'
  ShowWindow SetForegroundWindow
  'Reg[A-Z][A-Za-z]*W' 'RegCloseKey' HKEY_CURRENT_USER 'Load(String|Image|Icon)W' LoadIconMetric
  SendMessageW PostMessageW SetWindowsHookExW CallNextHookEx GetLastError GetModuleHandleW
  GetModuleFileNameW WideCharToMultiByte MultiByteToWideChar SetWindowLongPtrW GetWindowLongPtrW
  'WS_EX_[A-Z]+' MAX_PATH
)
names_pattern="\\b($(IFS='|'; echo "${windows_names[*]}"))\\b"

check_tree() {  # src dir; prints every fault, returns 1 when there is one
  local src=$1 status=0
  declare -A rank=([platform]=0 [util]=1 [audio]=2 [window]=2 [desktop]=3 [ui]=4 [app]=5)

  while IFS= read -r hit; do
    local file=${hit%%:*} line=${hit#*:}
    local from=${file#"$src"/}
    from=${from%%/*}
    local included
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    local to=${included%%/*}
    if [ -n "${rank[$from]:-}" ] && [ -n "${rank[$to]:-}" ] && [ "$from" != "$to" ] &&
       [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      echo "FAIL: $from includes $to, which is not below it: ${file#"$src"/}: $line" >&2
      status=1
    fi
    if [ "$from" != platform ] && [[ $included =~ ^platform/(linux|win32)/ ]]; then
      echo "FAIL: only src/platform/ includes a platform's own files: ${file#"$src"/}: $line" >&2
      status=1
    fi
  done < <(grep -rHE '^\s*#\s*include "[^/"]+/' "$src" --include='*.h' --include='*.cpp')

  # A service header's comment may say what each call maps to on Windows;
  # nothing else outside the Windows files may name it.
  while IFS= read -r hit; do
    echo "FAIL: a Windows name outside src/platform/win32/: ${hit#"$src"/}" >&2
    status=1
  done < <(grep -rHnP "$names_pattern" "$src" --include='*.h' --include='*.cpp' |
             grep -v "^$src/platform/win32/" |
             grep -vP "^\Q$src\E/platform/[^/]+\.h:[0-9]+:\s*//")
  return $status
}

self_test() {
  local tree status=0
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree"/{app,ui,audio,util,platform/linux,platform/win32}
  printf '#include "platform/audio_endpoints.h"\n#include "util/check_result.h"\n' \
    >"$tree/audio/model.cpp"
  printf '#include "platform/win32/audio_endpoints.h"\nHRESULT result = S_OK;\n' \
    >"$tree/platform/win32/audio_endpoints.cpp"
  printf '#include "platform/linux/pulse/pulse_server.h"\n' >"$tree/platform/linux/audio.cpp"
  printf '// Windows: IMMDeviceEnumerator, through CoCreateInstance.\n' >"$tree/platform/audio.h"
  if ! check_tree "$tree" 2>/dev/null; then
    echo "FAIL: a clean tree was refused" >&2
    return 1
  fi
  # Each planted fault alone must be caught, and named in the line.
  local -a plants=(
    'audio/model.cpp|#include "ui/device_window.h"|not below it'
    'ui/rows.cpp|#include "platform/linux/pulse/pulse_server.h"|a platform'"'"'s own files'
    'app/entry.cpp|#include "platform/win32/tray.h"|a platform'"'"'s own files'
    'audio/model.cpp|void Set(LPCWSTR id);|Windows name'
    'util/text.cpp|DWORD state = 0;|Windows name'
    'platform/linux/audio.cpp|IMMDevice* device = nullptr;|Windows name'
    'ui/rows.cpp|Shell_NotifyIconW(NIM_ADD, &data);|Windows name'
    'audio/model.cpp|RegSetValueExW(key);|Windows name'
    'platform/audio.h|HRESULT SetDefault(LPCWSTR id);|Windows name'
    'platform/linux/audio.cpp|// as Shell_NotifyIconW does|Windows name'
    'ui/rows.cpp|// WM_CONTEXTMENU comes here|Windows name'
  )
  local plant file text expected copy
  for plant in "${plants[@]}"; do
    IFS='|' read -r file text expected <<<"$plant"
    copy=$(mktemp -d)
    cp -r "$tree"/. "$copy"
    echo "$text" >>"$copy/$file"
    if check_tree "$copy" 2>"$copy.err"; then
      echo "FAIL: not caught: '$text' in $file" >&2
      status=1
    elif ! grep -qF "$expected" "$copy.err"; then
      echo "FAIL: '$text' in $file was caught for another reason: $(cat "$copy.err")" >&2
      status=1
    fi
    rm -rf "$copy" "$copy.err"
  done
  [ "$status" -eq 0 ] && echo "PASS: each planted fault is caught"
  return $status
}

if [ "${1:-}" = --self-test ]; then
  self_test
else
  check_tree "$1" && echo "PASS: every include runs down the layers, and no Windows name leaves src/platform/win32/"
fi
