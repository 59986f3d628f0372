#pragma once

#include <QString>
#include <cstdint>

// Links and files opened with the desktop's default handler.
namespace shell {

constexpr int32_t SW_SHOWNORMAL = 1;
// Opens a URL or file with the desktop's default handler (xdg-open), never through a
// shell; the directory "C:\" maps to "/". Returns > 32 on success, as the original.
int32_t ShellExecuteA(int32_t hWnd, const QString& operation, const QString& file, const QString& parameters,
                      const QString& directory, int32_t showCommand);
int32_t GetDesktopWindow();

} // namespace shell
