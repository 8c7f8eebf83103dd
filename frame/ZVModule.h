#pragma once

#include <functional>
#include <string>

#include "frame/CZVException.h"
#include "frame/ZVExport.h"

// Library entry points.
ZV_EXPORT int ZVMSSQLAzureInit(std::u16string folder);
ZV_EXPORT void ZVMSSQLAzureDestroy();
ZV_EXPORT std::u16string ZVMSSQLAzureGetVer();

// Message boxes belong to the host's windowing platform: the host installs a
// handler that shows one. The default handler writes one line to standard
// error: "<caption>: <text>".
enum ZVMessageBoxIcon { mbiError = 1 };
using ZVMessageBoxHandler =
    std::function<void(HWND owner, const std::u16string& caption, const std::u16string& text, ZVMessageBoxIcon icon)>;
// Installs a handler; an empty handler restores the default one.
ZV_EXPORT void ZVMSSQLAzureSetMessageBoxHandler(ZVMessageBoxHandler handler);

namespace zv {
// The text of message `id` from the open message module; empty when no
// module is open or the id is not in it.
ZV_EXPORT std::u16string LoadMessageText(unsigned int id);
// Shows a message box through the installed handler.
void ShowMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text, ZVMessageBoxIcon icon);
// The path of the message module that Init opens next (for tests and tools).
ZV_EXPORT std::u16string MessageModulePath();
}  // namespace zv
