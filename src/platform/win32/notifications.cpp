// Desktop notifications on Windows: the notification-area icon's balloon.
//
// Provides: ShowNotification as Shell_NotifyIconW(NIM_MODIFY) of the tray
// icon with NIF_INFO, the title and body (cut to the record's fields), the
// info icon and no sound; current Windows shows it as a toast, and a new
// balloon takes the place of the one before.
// Cannot: a balloon before StartNotifications or without the tray icon.
#include "platform/notifications.h"

#include <iterator>
#include <string>

#include "platform/win32/tray_icon_id.h"

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

HWND owner = nullptr;

template <size_t size>
void CopyWide(const std::string& text, wchar_t (&field)[size]) {
    const int written = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                            field, static_cast<int>(size) - 1);
    field[written > 0 ? written : 0] = L'\0';
}

}  // namespace

void StartNotifications(GLFWwindow* window) {
    owner = window != nullptr ? glfwGetWin32Window(window) : nullptr;
}

void ShowNotification(const std::string& title, const std::string& body) {
    if (owner == nullptr) return;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = trayIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    CopyWide(title, data.szInfoTitle);
    CopyWide(body, data.szInfo);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void StopNotifications() {
    owner = nullptr;
}
