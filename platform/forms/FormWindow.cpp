#include "platform/forms/Controls.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/Sway.h"
#include "platform/forms/TestingPrivate.h"
#include "platform/forms/X11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

// The native window of a form: its widget, its flags and showing, the frame the window
// manager puts around it, and what the window system reports of its place and size.

namespace forms {
namespace {

// The last frame the window manager gave a window of each border style: the estimate for
// a window not yet framed. Never destroyed: a form destroyed after it at exit may look.
std::map<BorderStyle, QMargins>& lastFrames()
{
    static auto* frames = new std::map<BorderStyle, QMargins>;
    return *frames;
}

// Whether the window system tells where a window is: X11 does (and the tests' offscreen
// platform); Wayland tells no client.
bool positionsKnown()
{
    return x11::isX11() || QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Windows shown one after another without a return to the event loop (an opening of 100
// notes) are activated once, the last of them, when the loop runs again. Activated in turn,
// each window became active and then inactive, and Qt repainted it whole both times (seen
// with Qt 6.4 and openbox: 3.3 paints per window for 100 notes, against one).
void activateWhenIdle(QWidget* window)
{
    static QPointer<QWidget> last;
    static bool queued = false;
    last = window;
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            queued = false;
            // A modal window shown since (a message box) keeps the activation it took.
            const QWidget* modal = QApplication::activeModalWidget();
            if (last && last->isVisible() && (!modal || modal == last))
                last->activateWindow();
        },
        Qt::QueuedConnection);
}

} // namespace

// ---------------------------------------------------------------------------------------
// FormWindow

FormWindow::FormWindow(Form& form)
    : QWidget(nullptr, Qt::Window)
    , m_form(form)
{
}

void FormWindow::releaseNative()
{
    if (!isVisible() && internalWinId())
        destroy(true, true);
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_form.d->nativeGeometryReported();
}

void FormWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_form.d->nativeGeometryReported();
}

void FormWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_form.d->nativeGeometryReported();
}

// The window manager has framed the window by the time it is exposed.
bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose)
        m_form.d->nativeGeometryReported();
    return QWidget::eventFilter(watched, event);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    Form::Private& d = *m_form.d;
    if (!d.loaded()) {
        event->accept();
        return;
    }
    bool unloaded = false;
    Form::Private::Scope scope(d);
    guard([&] { unloaded = d.unload(vbFormControlMenu); });
    if (unloaded)
        event->accept();
    else
        event->ignore();
}

void FormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates states = windowState();
    m_form.d->windowStateReported(states & Qt::WindowMinimized       ? vbMinimized
                                      : states & Qt::WindowMaximized ? vbMaximized
                                                                     : vbNormal);
}

void FormWindow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (!m_pressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_pressed = false;
    Form::Private::Scope scope(*m_form.d);
    guard([this] { m_form.Form_Click(); });
}

// ---------------------------------------------------------------------------------------
// Form::Private: the native window

bool Form::Private::targetOnAScreen() const
{
    const QRect outer(targetPosition(), targetSize().grownBy(geometry.frame));
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](QScreen* screen) { return screen->geometry().intersects(outer); });
}

bool Form::Private::fixedSize() const
{
    switch (borderStyle) {
    case BorderStyle::FixedSingle:
    case BorderStyle::FixedDialog:
    case BorderStyle::FixedToolWindow:
        return true;
    default:
        return false;
    }
}

// Makes the native window what the stored twips say, remembering what the window system
// may still report on the way.
void Form::Private::applyGeometry()
{
    if (windowState != vbNormal && window->isVisible())
        return;
    Applying applying(*this);
    const QSize size = targetSize();
    if (window->size() != size || (fixedSize() && window->minimumSize() != size)) {
        pendingSizes.add(window->size(), monotonicMs());
        pendingSizes.add(size, monotonicMs());
        if (fixedSize())
            window->setFixedSize(size);
        else
            window->resize(size);
    }
    const QPoint position = targetPosition();
    if (reportedPosition() != position || !window->testAttribute(Qt::WA_Moved)) {
        pendingPositions.add(window->pos(), monotonicMs());
        pendingPositions.add(position, monotonicMs());
        window->move(position);
    }
}

// The window's position as the program stores it. Under a scale Qt measures a window that
// spans two monitors from the one under its middle (see toScreenPixels): the stored place,
// measured from another monitor, is still the stored place. Within one of the program's
// pixels: seen with Qt 6.4 at a scale of 2, the frame's margins are rounded up to whole pixels
// of the program, so its corner comes back a screen pixel or two from where it was put.
QPoint Form::Private::reportedPosition() const
{
    const QPoint position = window->pos();
    const QPoint target = targetPosition();
    const QWindow* handle = window->windowHandle();
    const QScreen* measuredFrom = handle ? handle->screen() : nullptr;
    const QScreen* targetOn = QGuiApplication::screenAt(target);
    if (position == target || !measuredFrom || !targetOn || measuredFrom == targetOn)
        return position;
    const qreal scale = targetOn->devicePixelRatio();
    const QPoint apart = toScreenPixels(position, measuredFrom->geometry(), measuredFrom->devicePixelRatio())
        - toScreenPixels(target, targetOn->geometry(), scale);
    return std::abs(apart.x()) <= scale && std::abs(apart.y()) <= scale ? target : position;
}

Qt::WindowFlags Form::Private::windowFlags() const
{
    Qt::WindowFlags flags = Qt::Window;
    switch (borderStyle) {
    case BorderStyle::None:
        flags |= Qt::FramelessWindowHint;
        break;
    case BorderStyle::FixedToolWindow:
    case BorderStyle::SizableToolWindow:
        // A small title bar with a close box only, as a normal top-level window (the utility
        // type is set on the X window at the show), not Qt::Tool: Qt's documentation of
        // Qt::Tool says such windows disappear while the application is inactive.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    default:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderStyle != BorderStyle::FixedDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if (borderStyle == BorderStyle::Sizable)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    return flags;
}

void Form::Private::applyWindowFlags()
{
    Qt::WindowFlags flags = windowFlags();
    // Qt adjusts the flags it is given, so they are compared with the ones given before:
    // a new set re-creates the native window.
    if (flags == appliedFlags)
        return;
    appliedFlags = flags;
    if (staysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    Applying applying(*this);
    window->setWindowFlags(flags);
}

// The frame a window not yet framed will get: the one the last window of its border style
// got, or the window manager's answer for an unmapped window of ours like it (so that the
// first window of a style lays out its controls for the right inner size too).
void Form::Private::estimateFrame()
{
    if (borderStyle == BorderStyle::None) {
        geometry.frame = QMargins();
        return;
    }
    auto known = lastFrames().find(borderStyle);
    if (known != lastFrames().end()) {
        geometry.frame = known->second;
        return;
    }
    if (const auto extents = x11::requestFrameExtents(windowFlags(), fixedSize())) {
        geometry.frame = *extents;
        lastFrames()[borderStyle] = *extents;
    }
}

// Takes the frame the window manager has put around the window, once it has. A new frame
// changes neither the stored twips nor raises Form_Resize: the native window is corrected
// so that the outer geometry is the stored one.
bool Form::Private::refreshFrame()
{
    QWindow* handle = window->windowHandle();
    if (!handle || !handle->isExposed() || borderStyle == BorderStyle::None)
        return false;
    const QMargins margins = handle->frameMargins();
    if (margins == geometry.frame)
        return false;
    geometry.frame = margins;
    lastFrames()[borderStyle] = margins;
    applyGeometry();
    return true;
}

void Form::Private::nativeGeometryReported()
{
    if (applying || state != State::Loaded || !window->isVisible() || windowState == vbMinimized)
        return;
    refreshFrame();
    // As it maps the window the window manager places it (below a panel, say): the program's
    // place and size are asked for again, not taken from it; unless that place is on no
    // screen, where the window manager's is the one to keep.
    const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
    if (exposed && !settleQueued) {
        settleQueued = true;
        if (x11::isX11())
            QTimer::singleShot(kSettledMs, window, [this] { checkSettled(); });
        else
            checkSettled(); // no window manager of X11 to wait for
    }
    const bool placing = placement.byWindowManager(monotonicMs(), exposed) && x11::isX11() && targetOnAScreen();
    const qint64 now = monotonicMs();
    const QSize size = window->size();
    switch (judge(size, targetSize(), placing, sizeHonoured, pendingSizes, now)) {
    case Report::AsStored:
        sizeHonoured = sizeHonoured || settled;
        if (std::exchange(windowManagersSize, std::nullopt))
            raiseResizeFromSystem();
        break;
    case Report::Placement:
        applyGeometry();
        break;
    case Report::Stale:
        queueSettleCheck();
        break;
    case Report::User:
        windowManagersSize.reset();
        geometry.takeSize(size, TwipsPerPixel::ofScreen());
        raiseResizeFromSystem();
        break;
    case Report::WindowManagers:
        if (windowManagersSize != size) {
            windowManagersSize = size;
            raiseResizeFromSystem();
        }
        break;
    }
    // Where the program cannot know where its windows are (Qt's native Wayland platform
    // reports its own frame's offset as the place), no position is taken.
    if (state != State::Loaded || !window->isVisible() || !positionsKnown())
        return;
    const QPoint position = reportedPosition();
    switch (judge(position, targetPosition(), placing, positionHonoured, pendingPositions, now)) {
    case Report::AsStored:
        positionHonoured = positionHonoured || settled;
        break;
    case Report::Placement:
        applyGeometry();
        break;
    case Report::Stale:
        queueSettleCheck();
        break;
    case Report::User:
        geometry.takePosition(position, TwipsPerPixel::ofScreen());
        break;
    case Report::WindowManagers:
        break;
    }
}

// Whether the window manager has left the window where the program put it, a moment after it
// was first exposed.
void Form::Private::checkSettled()
{
    settled = true;
    if (state != State::Loaded || !window->isVisible())
        return;
    sizeHonoured = sizeHonoured || window->size() == targetSize();
    positionHonoured = positionHonoured || reportedPosition() == targetPosition();
    // sway moves the window to its place when asked. What it reports afterwards (the inner
    // corner, below sway's title bar) is still never taken: sway tells no frame.
    if (!positionHonoured && x11::isX11() && targetOnAScreen()) {
        const QPoint target = targetPosition();
        const QScreen* screen = QGuiApplication::screenAt(target);
        sway::moveWindow(uint32_t(window->winId()),
                         screen ? toScreenPixels(target, screen->geometry(), screen->devicePixelRatio()) : target);
    }
}

// When the window system has answered every request, what it shows is what counts.
void Form::Private::queueSettleCheck()
{
    if (settleCheckQueued)
        return;
    settleCheckQueued = true;
    QTimer::singleShot(kPendingMs + 100, window, [this] {
        settleCheckQueued = false;
        const qint64 now = monotonicMs();
        if (!pendingSizes.empty(now) || !pendingPositions.empty(now)) {
            queueSettleCheck();
            return;
        }
        nativeGeometryReported();
    });
}

void Form::Private::windowStateReported(WindowState newState)
{
    if (applying || state != State::Loaded || newState == windowState)
        return;
    const bool minimisedOrRestored = newState == vbMinimized || windowState == vbMinimized;
    windowState = newState;
    if (minimisedOrRestored)
        raiseResizeFromSystem();
}

void Form::Private::showNative(bool modal)
{
    applyWindowFlags();
    if (!window->isVisible()) {
        estimateFrame();
        window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        placement.shown(monotonicMs());
        sizeHonoured = positionHonoured = settled = settleQueued = false;
        // A new show starts from the stored size.
        if (std::exchange(windowManagersSize, std::nullopt))
            raiseResize();
    }
    applyGeometry();
    {
        Applying applying(*this);
        if (!window->isVisible()) {
            window->winId();
            window->windowHandle()->installEventFilter(window);
            x11::keepEmptyTitle(window);
            // The window manager reads these at the map (it forgets them at an unmap).
            x11::setNetWmState(window, "_NET_WM_STATE_SKIP_TASKBAR", !showInTaskbar);
            x11::setNetWmState(window, "_NET_WM_STATE_ABOVE", staysOnTop);
            if (borderStyle == BorderStyle::FixedToolWindow || borderStyle == BorderStyle::SizableToolWindow)
                x11::setUtilityType(window);
        }
        switch (windowState) {
        case vbMinimized:
            window->showMinimized();
            break;
        case vbMaximized:
            window->showMaximized();
            break;
        default:
            window->show();
            break;
        }
        window->raise();
        activateWhenIdle(window);
    }
    focusFirstControl();
}

void Form::Private::runModalLoop()
{
    QEventLoop loop;
    modalLoop = &loop;
    testing::detail::actInsideModal(q, [this] { return modalLoop && visible; });
    loop.exec(QEventLoop::DialogExec);
    modalLoop = nullptr;
}

void Form::Private::focusFirstControl()
{
    if (window->focusWidget())
        return;
    for (Control* control : controls) {
        QWidget* widget = control->widget();
        if (widget && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus && control->Visible()) {
            widget->setFocus();
            return;
        }
    }
}

void Form::Private::updateTabOrder()
{
    std::vector<Control*> ordered;
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(ordered),
                 [](Control* c) { return c->TabIndex() >= 0; });
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    controls.erase(std::remove_if(controls.begin(), controls.end(), [](Control* c) { return c->TabIndex() >= 0; }),
                   controls.end());
    controls.insert(controls.begin(), ordered.begin(), ordered.end());
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->lastFocusWidget(), ordered[i]->firstFocusWidget());
}

} // namespace forms
