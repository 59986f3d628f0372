/*
 * Opens a file or link with xdg-open, or, while the testing hook records calls, only notes the
 * call and reports success.
 */
#include "platform/shell/Links.h"
#include "platform/shell/Log.h"
#include "platform/shell/Testing.h"

#include <QProcess>

namespace shell {
namespace {

constexpr int32_t kDesktopWindow = 0x10;
constexpr int32_t kStarted = 42; // > 32: success, as the original returns
constexpr int32_t kFileNotFound = 2;

} // namespace

int32_t ShellExecuteA(int32_t hWnd, const QString& operation, const QString& file, const QString& parameters,
                      const QString& directory, int32_t showCommand)
{
    (void)hWnd;
    if (testing::detail::recordInstead({operation, file, parameters, directory, showCommand}))
        return kStarted;
    // Only the Open operation, with a file and no parameters, goes on; every other call returns
    // kFileNotFound.
    if (operation.compare(QLatin1String("Open"), Qt::CaseInsensitive) != 0 || file.isEmpty() || !parameters.isEmpty())
        return kFileNotFound;
    // The comparison ignores case, so "c:\" also runs xdg-open from "/"; any other directory is
    // passed on unchanged.
    const bool driveRoot = directory.compare(QLatin1String("C:\\"), Qt::CaseInsensitive) == 0;
    // The target is one argument of xdg-open: no shell ever sees it.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {file}, driveRoot ? QStringLiteral("/") : directory))
        return kStarted;
    qCWarning(lcShell).noquote() << "xdg-open could not be started for" << file;
    return kFileNotFound;
}

int32_t GetDesktopWindow()
{
    return kDesktopWindow;
}

} // namespace shell
