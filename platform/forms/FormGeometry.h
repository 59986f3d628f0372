#pragma once

// A form's place and size, in twips as the program keeps them and in pixels as the window
// system shows them, and how the window system's reports are told apart: its answers to the
// program's own requests, the window manager's placement of a window it maps, and a user's
// move or resize. Plain values only: no window is needed to use or test any of it.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QtGlobal>
#include <vector>

namespace forms {

// How long a size or position the runtime asked for may still come back from the window
// system as a stale report.
constexpr qint64 kPendingMs = 2000;
// How long after a window is shown the window manager may still be placing it, at most.
constexpr qint64 kPlacingMs = 1000;
// How long after its first exposure a window manager that places windows itself may still
// move it there. Seen with sway 1.7 through XWayland: a window is exposed where the program put
// it, then moved to the middle of the screen a few milliseconds later.
constexpr qint64 kSettledMs = 300;

qint64 monotonicMs();

struct TwipsPerPixel {
    float x = 15.0f;
    float y = 15.0f;
    static TwipsPerPixel ofScreen(); // the primary screen's, from its logical DPI
};

int toPixels(float twips, float twipsPerPixel);
QRectF toTwips(const QRect& pixels, TwipsPerPixel scale);

// The stored geometry of a form. Each size is either the outer one (frame included) or the
// inner one (set as the client size and not since as the outer size); the other follows from
// the frame, which is known once the window manager has framed the window.
struct FormGeometry {
    float left = 0, top = 0, width = 4800, height = 3600;
    bool widthIsInner = false, heightIsInner = false;
    QMargins frame; // pixels; an estimate until the window is framed

    float outerWidth(TwipsPerPixel scale) const;
    float outerHeight(TwipsPerPixel scale) const;
    float innerWidth(TwipsPerPixel scale) const;
    float innerHeight(TwipsPerPixel scale) const;
    QSize targetSize(TwipsPerPixel scale) const; // inner size in pixels the twips imply
    QPoint targetPosition(TwipsPerPixel scale) const; // frame corner in pixels
    // A size or position the window system changed: only the measures that differ from the
    // target are taken, so the others keep their exact twips.
    void takeSize(QSize inner, TwipsPerPixel scale);
    void takePosition(QPoint corner, TwipsPerPixel scale);
};

// Sizes and positions the program asked for but the window system may still report as
// they were on the way (its reports come later and may be stale).
template<typename T> class PendingReports {
public:
    void add(const T& value, qint64 nowMs);
    bool matches(const T& value, qint64 nowMs); // drops what the window system has answered already
    bool empty(qint64 nowMs);
    void clear() { m_items.clear(); }

private:
    struct Item {
        T value;
        qint64 until;
    };
    std::vector<Item> m_items;
};

// Tells the window manager's placement of a window just shown from a user's move or resize.
// The window manager places a window as it maps it, before the window is exposed: what the
// window system reports up to and with the first exposure after a show is that placement (seen
// under openbox: the window reported at its frame's corner, the frame's width left of and its
// title bar above its place). A user can move or resize the window only once it is on the
// screen, so what comes later is the user's, even a moment after the show. A window not exposed
// within a second is no longer taken as being placed.
class Placement {
public:
    void shown(qint64 nowMs);
    // Whether what the window system reports now is the window manager's placement.
    bool byWindowManager(qint64 nowMs, bool exposed);

private:
    qint64 m_shownAt = 0;
    bool m_placed = true;
};

// Monitors under a scale (QT_SCALE_FACTOR): Qt keeps each monitor's corner where it is on
// the screen and scales from there, so the program's pixels and the screen's differ by
// monitor. Seen with Qt 6.4 at a scale of 2, two monitors of 1280 pixels side by side: the
// right one is 640 of the program's pixels wide, at 1280,0.
QPoint toScreenPixels(QPoint position, const QRect& monitor, qreal scale); // monitor in the program's pixels
QRect fromScreenPixels(const QRect& pixels, const QRect& monitor, qreal scale);

// A band of the screen that a panel keeps for itself, along one edge (X's struts).
struct PanelBand {
    enum Edge { Left, Right, Top, Bottom } edge;
    QRect band;
};
// The part of a monitor that the panels on it leave free: each band that reaches into the
// monitor cuts back the edge it is on. Monitor and bands in the same pixels.
QRect freePart(const QRect& monitor, const std::vector<PanelBand>& bands);

// What a reported size or position is, beside the one the stored twips imply. honoured: the
// window system has shown the window with this measure as stored since the window was shown.
// A window manager that never does keeps places or sizes of its own (sway and other tiling
// ones tile or centre windows; weston, which tells no frame extents, puts a window its frame's
// size off its place): what it shows is never the user's, and is never stored.
enum class Report {
    AsStored, // nothing to do
    Placement, // the window manager's placement: ask for the stored one again
    Stale, // an answer to an earlier request: wait until the window system settles
    User, // the user's move or resize: take it
    WindowManagers, // the window manager's own, never the program's: keep the stored one
};
template<typename T>
Report judge(const T& reported, const T& target, bool placing, bool honoured, PendingReports<T>& pending, qint64 nowMs);

} // namespace forms
