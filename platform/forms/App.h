#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

namespace forms {

// The program's App object: its directory, version and title.
struct App {
    static QString Path(); // directory of the real executable, symlinks resolved
    static int Major();
    static int Minor();
    static int Revision();
    static QString Title(); // "Vedivad"
};

// A monitor of the desktop: where it is, and the part of it that panels leave free, in twips.
struct Monitor {
    QRectF geometry;
    QRectF workArea;
};

// The screen's measures, in twips. Width and Height are the primary monitor's.
struct Screen {
    static float Width();
    static float Height();
    static float TwipsPerPixelX();
    static float TwipsPerPixelY();
    static std::vector<Monitor> Monitors();
};

// Runs the program: sets up the application, runs startup through the error boundary, then
// serves events until the program ends. Returns the exit status for main().
int Run(int argc, char** argv, const std::function<void()>& startup);

// Ends the program at once, with no further events (VB's End).
[[noreturn]] void End(int exitCode = 0);

} // namespace forms
