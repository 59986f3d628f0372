#include "platform/forms/Form.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Menu.h"
#include "platform/forms/TestingPrivate.h"
#include "platform/forms/X11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

namespace forms {
namespace {

// How long a size or position the runtime asked for may still come back from the window
// system as a stale report.
constexpr qint64 kPendingMs = 2000;
// How long after a window is shown the window manager may still be placing it, at most.
constexpr qint64 kPlacingMs = 1000;

std::unordered_map<int32_t, Form*>& formsByHandle()
{
    static std::unordered_map<int32_t, Form*> forms;
    return forms;
}

// The loaded forms (VB's Forms collection): a loaded form stays alive until unloaded.
// Never destroyed: forms still loaded at exit are not torn down after the application.
std::vector<std::shared_ptr<Form>>& loadedForms()
{
    static auto* forms = new std::vector<std::shared_ptr<Form>>;
    return *forms;
}

int32_t newHandle()
{
    static int32_t next = 0x10000;
    next += 4;
    return next;
}

// The last frame the window manager gave a window of each border style: the estimate for
// a window not yet framed.
std::map<BorderStyle, QMargins>& lastFrames()
{
    static std::map<BorderStyle, QMargins> frames;
    return frames;
}

int toPixels(float twips, float twipsPerPixel)
{
    return int(std::lround(twips / twipsPerPixel));
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Reports the window system still owes.

template <typename T>
void PendingReports<T>::add(const T& value)
{
    m_items.push_back({value, nowMs() + kPendingMs});
}

template <typename T>
bool PendingReports<T>::matches(const T& value)
{
    empty();
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.value == value; });
    if (it == m_items.end())
        return false;
    // Reports come in the order of the requests: the earlier ones will not come any more.
    m_items.erase(m_items.begin(), it);
    return true;
}

template <typename T>
bool PendingReports<T>::empty()
{
    const qint64 now = nowMs();
    std::erase_if(m_items, [now](const Item& item) { return item.until < now; });
    return m_items.empty();
}

// ---------------------------------------------------------------------------------------
// Placement

void Placement::shown(qint64 nowMs)
{
    m_shownAt = nowMs;
    m_placed = false;
}

bool Placement::byWindowManager(qint64 nowMs, bool exposed)
{
    const bool placing = !m_placed && nowMs - m_shownAt < kPlacingMs;
    m_placed = m_placed || exposed;
    return placing;
}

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
    m_form.d->windowStateReported(states & Qt::WindowMinimized   ? vbMinimized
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
// Form::Private

Form::Private::Scope::~Scope()
{
    if (--m_d.busy == 0 && m_d.releaseRequested)
        m_d.postRelease();
}

void Form::Private::ensureLoaded()
{
    if (state != State::NotLoaded)
        return;
    state = State::Loaded;
    if (auto self = q.weak_from_this().lock())
        loadedForms().push_back(std::move(self));
    estimateFrame();
    Scope scope(*this);
    q.Form_Load();
}

// Returns true when the form is unloaded afterwards (by this call or by a handler in it).
bool Form::Private::unload(UnloadMode mode)
{
    if (state != State::Loaded)
        return state == State::Unloaded;
    if (inFormUnload)
        return false;
    Scope scope(*this);
    int16_t cancel = 0;
    q.Form_QueryUnload(cancel, mode);
    if (state != State::Loaded)
        return true;
    if (cancel)
        return false;
    inFormUnload = true;
    try {
        q.Form_Unload(cancel);
    } catch (...) {
        inFormUnload = false;
        throw;
    }
    inFormUnload = false;
    if (state != State::Loaded)
        return true;
    if (cancel)
        return false;
    finishUnload();
    return true;
}

void Form::Private::finishUnload()
{
    state = State::Unloaded;
    visible = false;
    if (modalLoop)
        modalLoop->quit();
    {
        Applying applying(*this);
        window->hide();
        window->setWindowModality(Qt::NonModal);
    }
    auto& registry = loadedForms();
    auto it = std::find_if(registry.begin(), registry.end(), [this](const auto& form) { return form.get() == &q; });
    if (it != registry.end()) {
        heldUntilIdle = std::move(*it);
        registry.erase(it);
    }
    requestRelease();
}

void Form::Private::requestRelease()
{
    releaseRequested = true;
    if (busy == 0)
        postRelease();
}

// Releases the native window and the registry's reference from the event loop, when no
// handler of the form is running. Until then the form holds the reference itself, so that
// nothing owns a form from inside Qt's queue of events.
void Form::Private::postRelease()
{
    releaseRequested = false;
    QTimer::singleShot(0, qApp, [window = QPointer<FormWindow>(window)] {
        if (!window)
            return;
        Form::Private& d = *window->form().d;
        if (d.busy > 0) {
            d.releaseRequested = true;
            return;
        }
        window->releaseNative();
        std::shared_ptr<Form> held = std::move(d.heldUntilIdle);
    });
}

void Form::Private::raiseResize()
{
    Scope scope(*this);
    q.Form_Resize();
}

void Form::Private::raiseResizeFromSystem()
{
    Scope scope(*this);
    guard([this] { q.Form_Resize(); });
}

float Form::Private::outerWidth() const
{
    return widthIsInner ? width + (frame.left() + frame.right()) * Screen::TwipsPerPixelX() : width;
}

float Form::Private::outerHeight() const
{
    return heightIsInner ? height + (frame.top() + frame.bottom()) * Screen::TwipsPerPixelY() : height;
}

float Form::Private::innerWidth() const
{
    return widthIsInner ? width : width - (frame.left() + frame.right()) * Screen::TwipsPerPixelX();
}

float Form::Private::innerHeight() const
{
    return heightIsInner ? height : height - (frame.top() + frame.bottom()) * Screen::TwipsPerPixelY();
}

QSize Form::Private::targetSize() const
{
    int w = toPixels(width, Screen::TwipsPerPixelX());
    int h = toPixels(height, Screen::TwipsPerPixelY());
    if (!widthIsInner)
        w -= frame.left() + frame.right();
    if (!heightIsInner)
        h -= frame.top() + frame.bottom();
    return {std::max(w, 1), std::max(h, 1)};
}

QPoint Form::Private::targetPosition() const
{
    return {toPixels(left, Screen::TwipsPerPixelX()), toPixels(top, Screen::TwipsPerPixelY())};
}

bool Form::Private::targetOnAScreen() const
{
    const QRect outer(targetPosition(), targetSize().grownBy(frame));
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](QScreen* screen) { return screen->geometry().intersects(outer); });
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
        pendingSizes.add(window->size());
        pendingSizes.add(size);
        if (fixedSize())
            window->setFixedSize(size);
        else
            window->resize(size);
    }
    const QPoint position = targetPosition();
    if (window->pos() != position || !window->testAttribute(Qt::WA_Moved)) {
        pendingPositions.add(window->pos());
        pendingPositions.add(position);
        window->move(position);
    }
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
        // A small title bar with a close box only, as a normal top-level window: Qt::Tool
        // windows hide while the program has no active window.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (controlBox)
            flags |= Qt::WindowCloseButtonHint;
        break;
    default:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (controlBox) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (minButton && borderStyle != BorderStyle::FixedDialog)
                flags |= Qt::WindowMinimizeButtonHint;
            if (maxButton && borderStyle == BorderStyle::Sizable)
                flags |= Qt::WindowMaximizeButtonHint;
        }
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
        frame = QMargins();
        return;
    }
    auto known = lastFrames().find(borderStyle);
    if (known != lastFrames().end()) {
        frame = known->second;
        return;
    }
    if (const auto extents = x11::requestFrameExtents(windowFlags(), fixedSize())) {
        frame = *extents;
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
    if (margins == frame)
        return false;
    frame = margins;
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
    const bool placing = placement.byWindowManager(nowMs(), exposed) && x11::isX11() && targetOnAScreen();
    const QSize size = window->size();
    if (size != targetSize()) {
        if (placing) {
            applyGeometry();
        } else if (pendingSizes.matches(size)) {
            queueSettleCheck();
        } else {
            // Only what the window system changed: the other measure keeps its exact twips.
            pendingSizes.clear();
            const QSize target = targetSize();
            if (size.width() != target.width())
                width = (size.width() + (widthIsInner ? 0 : frame.left() + frame.right())) * Screen::TwipsPerPixelX();
            if (size.height() != target.height())
                height = (size.height() + (heightIsInner ? 0 : frame.top() + frame.bottom())) * Screen::TwipsPerPixelY();
            raiseResizeFromSystem();
        }
    }
    if (state != State::Loaded || !window->isVisible())
        return;
    const QPoint position = window->pos();
    if (position != targetPosition()) {
        if (placing) {
            applyGeometry();
        } else if (pendingPositions.matches(position)) {
            queueSettleCheck();
        } else {
            pendingPositions.clear();
            const QPoint target = targetPosition();
            if (position.x() != target.x())
                left = position.x() * Screen::TwipsPerPixelX();
            if (position.y() != target.y())
                top = position.y() * Screen::TwipsPerPixelY();
        }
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
        if (!pendingSizes.empty() || !pendingPositions.empty()) {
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
        placement.shown(nowMs());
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
        case vbMinimized: window->showMinimized(); break;
        case vbMaximized: window->showMaximized(); break;
        default: window->show(); break;
        }
        window->raise();
        window->activateWindow();
    }
    focusFirstControl();
}

void Form::Private::runModalLoop()
{
    QEventLoop loop;
    modalLoop = &loop;
    if (testing::detail::enabled()) {
        // The test's answer runs inside the loop, as a user would act; a form it leaves
        // shown is hidden, so that no test hangs.
        QTimer::singleShot(0, window, [this, handler = testing::detail::takeModalHandler()] {
            if (handler)
                guard([&] { handler(q); });
            if (modalLoop && visible) {
                testing::detail::countModalLeftOpen();
                q.Hide();
            }
        });
    }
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
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(ordered), [](Control* c) { return c->TabIndex() >= 0; });
    std::stable_sort(ordered.begin(), ordered.end(), [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    controls.erase(std::remove_if(controls.begin(), controls.end(), [](Control* c) { return c->TabIndex() >= 0; }), controls.end());
    controls.insert(controls.begin(), ordered.begin(), ordered.end());
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->lastFocusWidget(), ordered[i]->firstFocusWidget());
}

// ---------------------------------------------------------------------------------------
// Form

Form::Form()
    : d(std::make_unique<Private>(*this))
{
    // Forms end the program with End, never by closing the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    d->window = new FormWindow(*this);
    d->handle = newHandle();
    formsByHandle()[d->handle] = this;
}

Form::~Form()
{
    formsByHandle().erase(d->handle);
    if (d->modalLoop)
        d->modalLoop->quit();
    delete d->window;
}

void Form::setBorderStyle(BorderStyle style)
{
    d->borderStyle = style;
    // Tool windows have no taskbar entry unless asked for.
    if (style == BorderStyle::FixedToolWindow || style == BorderStyle::SizableToolWindow)
        d->showInTaskbar = false;
}

void Form::setBackColor(uint32_t vbColor)
{
    QPalette palette = d->window->palette();
    palette.setColor(QPalette::Window, QColor(vbColor & 0xFF, (vbColor >> 8) & 0xFF, (vbColor >> 16) & 0xFF));
    d->window->setPalette(palette);
    d->window->setAutoFillBackground(true);
}

void Form::setClientSize(float widthTwips, float heightTwips)
{
    d->width = widthTwips;
    d->height = heightTwips;
    d->widthIsInner = d->heightIsInner = true;
}

void Form::setControlBox(bool on)
{
    d->controlBox = on;
}

void Form::setMinButton(bool on)
{
    d->minButton = on;
}

void Form::setMaxButton(bool on)
{
    d->maxButton = on;
}

void Form::setShowInTaskbar(bool on)
{
    d->showInTaskbar = on;
}

void Form::setIcon(const QIcon& icon)
{
    d->icon = icon;
    d->window->setWindowIcon(icon);
}

void Form::setStartWindowState(WindowState state)
{
    d->windowState = state;
}

float Form::Top()
{
    d->ensureLoaded();
    return d->top;
}

void Form::setTop(float twips)
{
    d->ensureLoaded();
    if (twips == d->top)
        return;
    d->top = twips;
    d->applyGeometry();
}

float Form::Left()
{
    d->ensureLoaded();
    return d->left;
}

void Form::setLeft(float twips)
{
    d->ensureLoaded();
    if (twips == d->left)
        return;
    d->left = twips;
    d->applyGeometry();
}

float Form::Width()
{
    d->ensureLoaded();
    return d->outerWidth();
}

void Form::setWidth(float twips)
{
    d->ensureLoaded();
    // The outer width is kept from now on, even when it is the one the form has.
    const bool changed = twips != d->outerWidth();
    d->width = twips;
    d->widthIsInner = false;
    if (!changed)
        return;
    d->applyGeometry();
    d->raiseResize();
}

float Form::Height()
{
    d->ensureLoaded();
    return d->outerHeight();
}

void Form::setHeight(float twips)
{
    d->ensureLoaded();
    const bool changed = twips != d->outerHeight();
    d->height = twips;
    d->heightIsInner = false;
    if (!changed)
        return;
    d->applyGeometry();
    d->raiseResize();
}

float Form::ScaleWidth()
{
    d->ensureLoaded();
    return d->innerWidth();
}

float Form::ScaleHeight()
{
    d->ensureLoaded();
    return d->innerHeight();
}

QString Form::Tag()
{
    d->ensureLoaded();
    return d->tag;
}

void Form::setTag(const QString& tag)
{
    d->ensureLoaded();
    d->tag = tag;
}

QString Form::Caption()
{
    return d->window->windowTitle();
}

void Form::setCaption(const QString& caption)
{
    d->window->setWindowTitle(caption);
    x11::keepEmptyTitle(d->window);
}

WindowState Form::windowState()
{
    d->ensureLoaded();
    return d->windowState;
}

void Form::setWindowState(WindowState state)
{
    d->ensureLoaded();
    if (state == d->windowState)
        return;
    d->windowState = state;
    if (d->visible && d->window->isVisible()) {
        Private::Applying applying(*d);
        switch (state) {
        case vbMinimized: d->window->showMinimized(); break;
        case vbMaximized: d->window->showMaximized(); break;
        default: d->window->showNormal(); break;
        }
    }
    d->raiseResize();
}

bool Form::Visible()
{
    d->ensureLoaded();
    return d->visible;
}

int32_t Form::hWnd()
{
    d->ensureLoaded();
    return d->handle;
}

const QIcon& Form::Icon()
{
    d->ensureLoaded();
    return d->icon;
}

void Form::setStaysOnTop(bool on)
{
    if (on == d->staysOnTop)
        return;
    d->staysOnTop = on;
    // The widget's flags say it for a native window made later; one that exists is told
    // directly, since a change of Qt's flags would re-create it.
    Qt::WindowFlags flags = d->window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    d->window->overrideWindowFlags(flags);
    x11::setNetWmState(d->window, "_NET_WM_STATE_ABOVE", on);
}

bool Form::StaysOnTop() const
{
    return d->staysOnTop;
}

void Form::Load()
{
    d->ensureLoaded();
}

void Form::Show(Modality modal)
{
    d->ensureLoaded();
    if (d->state == Private::State::Unloaded)
        throw FormsError("The form has been unloaded and cannot be shown again");
    if (modal == vbModal && d->visible)
        throw FormsError("Form already displayed; can't show modally");
    d->visible = true;
    if (!d->displayed) {
        // First shown: Form_Resize comes before anything is mapped, so a form that hides
        // itself there (minimised at start) never appears.
        d->displayed = true;
        d->raiseResize();
        if (!d->loaded() || !d->visible)
            return;
    }
    d->showNative(modal == vbModal);
    if (modal == vbModal && d->visible) {
        // A form whose Show is waiting is not released under it.
        Private::Scope scope(*d);
        d->runModalLoop();
    }
}

void Form::Hide()
{
    d->ensureLoaded();
    d->visible = false;
    if (d->modalLoop)
        d->modalLoop->quit();
    Private::Applying applying(*d);
    d->window->hide();
    d->window->setWindowModality(Qt::NonModal);
}

void Form::Unload()
{
    d->unload(vbFormCode);
}

bool Form::IsLoaded() const
{
    return d->loaded();
}

void Form::PopupMenu(Menu& menu, int16_t flags)
{
    (void)flags;   // Qt's menus take either button
    d->ensureLoaded();
    if (testing::detail::enabled()) {
        if (auto handler = testing::detail::takePopupHandler())
            handler(menu);
        return;
    }
    Private::Scope scope(*d);
    menu.qmenu()->exec(QCursor::pos());
}

QWidget* Form::widget()
{
    return d->window;
}

void Form::raiseMouseMove(int16_t button, int16_t shift, float x, float y)
{
    Private::Scope scope(*d);
    Form_MouseMove(button, shift, x, y);
}

void testing::detail::releaseLoadedForms()
{
    // Taken out first: a form destroyed here must not find itself in the list.
    std::vector<std::shared_ptr<Form>> forms = std::move(loadedForms());
    loadedForms().clear();
    for (const auto& form : forms)
        form->widget()->hide();
}

std::shared_ptr<Form> windowFromHandle(int32_t hWnd)
{
    auto it = formsByHandle().find(hWnd);
    if (it == formsByHandle().end())
        return nullptr;
    if (auto shared = it->second->weak_from_this().lock())
        return shared;
    // A form not owned by a shared_ptr: a pointer that owns nothing.
    return std::shared_ptr<Form>(std::shared_ptr<Form>(), it->second);
}

} // namespace forms
