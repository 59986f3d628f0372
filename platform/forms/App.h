#pragma once

#include <QString>

namespace forms {

// The program's App object: its directory, version and title.
struct App {
    static QString Path();       // directory of the real executable, symlinks resolved
    static int Major();
    static int Minor();
    static int Revision();
    static QString Title();      // "Vedivad"
    static void setPathForTesting(const QString& path);   // empty: the real one again
};

// The screen's measures, in twips.
struct Screen {
    static float Width();
    static float Height();
    static float TwipsPerPixelX();
    static float TwipsPerPixelY();
};

// Ends the program at once, with no further events (VB's End).
[[noreturn]] void End(int exitCode = 0);

} // namespace forms
