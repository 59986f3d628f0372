/*
 * Converts a form's measures between the program's twips and the window system's pixels, and sorts
 * the window system's reports about a window. FormGeometry turns the stored twips into a target
 * pixel size and corner; takeSize and takePosition write a report back only where it differs from
 * that target. PendingReports keeps the sizes and positions the runtime asked for, each until an
 * expiry time. Placement tracks whether the window manager may still be placing a window just
 * shown. judge combines the target, the pending requests and these flags into one Report, checked
 * in a fixed order.
 */
#include "platform/forms/FormGeometry.h"
#include "platform/forms/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace forms {

qint64 monotonicMs()
{
    using namespace std::chrono;
    // A steady clock does not move when the wall clock is changed, so the deadlines in
    // PendingReports and Placement are measured against it.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TwipsPerPixel TwipsPerPixel::ofScreen()
{
    return {Screen::TwipsPerPixelX(), Screen::TwipsPerPixelY()};
}

int toPixels(float twips, float twipsPerPixel)
{
    // Rounds to the nearest pixel: 100 twips at 15 twips per pixel is 6.67, so 7.
    return int(std::lround(twips / twipsPerPixel));
}

QRectF toTwips(const QRect& pixels, TwipsPerPixel scale)
{
    return {pixels.x() * scale.x, pixels.y() * scale.y, pixels.width() * scale.x, pixels.height() * scale.y};
}

QPoint toScreenPixels(QPoint position, const QRect& monitor, qreal scale)
{
    const QPoint corner = monitor.topLeft();
    // Scales from the monitor's corner. For a monitor at 1280,0 with scale 2, the point 1300,10
    // becomes 1280,0 + (20,10)*2 = 1320,20.
    return corner + (position - corner) * scale;
}

QRect fromScreenPixels(const QRect& pixels, const QRect& monitor, qreal scale)
{
    const QPoint corner = monitor.topLeft();
    return {corner + (pixels.topLeft() - corner) / scale, pixels.size() / scale};
}

QRect freePart(const QRect& monitor, const std::vector<PanelBand>& bands)
{
    // Right and bottom are kept one past the last pixel, because QRect's right() and bottom() are
    // the last pixel itself.
    int left = monitor.left(), top = monitor.top(), right = monitor.right() + 1, bottom = monitor.bottom() + 1;
    for (const auto& [edge, band] : bands) {
        // Bands on other monitors leave this one alone.
        if (!band.intersects(monitor))
            continue;
        switch (edge) {
        case PanelBand::Left:
            left = std::max(left, band.right() + 1);
            break;
        case PanelBand::Right:
            right = std::min(right, band.left());
            break;
        case PanelBand::Top:
            top = std::max(top, band.bottom() + 1);
            break;
        case PanelBand::Bottom:
            bottom = std::min(bottom, band.top());
            break;
        }
    }
    // When bands cross each other, the size is clamped to zero instead of going negative.
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// ---------------------------------------------------------------------------------------
// FormGeometry

float FormGeometry::outerWidth(TwipsPerPixel scale) const
{
    // The frame is in pixels, so it is scaled to twips. For example, an inner width of 4800 with a
    // 4+4 frame at 15 gives 4920.
    return widthIsInner ? width + (frame.left() + frame.right()) * scale.x : width;
}

float FormGeometry::outerHeight(TwipsPerPixel scale) const
{
    return heightIsInner ? height + (frame.top() + frame.bottom()) * scale.y : height;
}

float FormGeometry::innerWidth(TwipsPerPixel scale) const
{
    return widthIsInner ? width : width - (frame.left() + frame.right()) * scale.x;
}

float FormGeometry::innerHeight(TwipsPerPixel scale) const
{
    return heightIsInner ? height : height - (frame.top() + frame.bottom()) * scale.y;
}

QSize FormGeometry::targetSize(TwipsPerPixel scale) const
{
    int w = toPixels(width, scale.x);
    int h = toPixels(height, scale.y);
    // The frame is taken off after rounding, in pixels: an outer width of 4800 at 15 is 320, and
    // with a 4+4 frame that gives 312. The max with 1 keeps the size positive when the frame is
    // wider.
    if (!widthIsInner)
        w -= frame.left() + frame.right();
    if (!heightIsInner)
        h -= frame.top() + frame.bottom();
    return {std::max(w, 1), std::max(h, 1)};
}

QPoint FormGeometry::targetPosition(TwipsPerPixel scale) const
{
    return {toPixels(left, scale.x), toPixels(top, scale.y)};
}

void FormGeometry::takeSize(QSize inner, TwipsPerPixel scale)
{
    const QSize target = targetSize(scale);
    // Only a measure whose pixels differ from the target is rewritten. A measure that matches
    // keeps its twips, so rounding does not drift them.
    if (inner.width() != target.width())
        width = (inner.width() + (widthIsInner ? 0 : frame.left() + frame.right())) * scale.x;
    if (inner.height() != target.height())
        height = (inner.height() + (heightIsInner ? 0 : frame.top() + frame.bottom())) * scale.y;
}

void FormGeometry::takePosition(QPoint corner, TwipsPerPixel scale)
{
    const QPoint target = targetPosition(scale);
    if (corner.x() != target.x())
        left = corner.x() * scale.x;
    if (corner.y() != target.y())
        top = corner.y() * scale.y;
}

// ---------------------------------------------------------------------------------------
// Reports the window system still owes.

template<typename T> void PendingReports<T>::add(const T& value, qint64 nowMs)
{
    m_items.push_back({value, nowMs + kPendingMs});
}

template<typename T> bool PendingReports<T>::matches(const T& value, qint64 nowMs)
{
    // Expired requests are dropped first, so they can no longer match.
    empty(nowMs);
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.value == value; });
    if (it == m_items.end())
        return false;
    // Reports come in the order of the requests: the earlier ones will not come any more.
    m_items.erase(m_items.begin(), it);
    return true;
}

template<typename T> bool PendingReports<T>::empty(qint64 nowMs)
{
    std::erase_if(m_items, [nowMs](const Item& item) { return item.until < nowMs; });
    return m_items.empty();
}

template class PendingReports<QSize>;
template class PendingReports<QPoint>;

// ---------------------------------------------------------------------------------------
// Placement

void Placement::shown(qint64 nowMs)
{
    m_shownAt = nowMs;
    m_placed = false;
}

bool Placement::byWindowManager(qint64 nowMs, bool exposed)
{
    // The test uses m_placed from before this call. The report that comes with the first exposure
    // therefore still counts as placement. m_placed starts true, so nothing counts as placement
    // before shown().
    const bool placing = !m_placed && nowMs - m_shownAt < kPlacingMs;
    m_placed = m_placed || exposed;
    return placing;
}

// ---------------------------------------------------------------------------------------
// Judging a report

template<typename T>
Report judge(const T& reported, const T& target, bool placing, bool honoured, PendingReports<T>& pending, qint64 nowMs)
{
    // The order matters: a placement is retried before it can be taken for an old request. A
    // user's change empties pending, because it supersedes every earlier request.
    if (reported == target)
        return Report::AsStored;
    if (placing)
        return Report::Placement;
    if (pending.matches(reported, nowMs))
        return Report::Stale;
    if (!honoured)
        return Report::WindowManagers;
    pending.clear();
    return Report::User;
}

template Report judge(const QSize&, const QSize&, bool, bool, PendingReports<QSize>&, qint64);
template Report judge(const QPoint&, const QPoint&, bool, bool, PendingReports<QPoint>&, qint64);

} // namespace forms
