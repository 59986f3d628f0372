#pragma once

// Internals of the forms runtime, shared by its own sources (not part of its interface).

#include "platform/forms/Form.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class QEventLoop;

namespace forms {

// The top-level widget of a form. It reports what the window system does to the window
// (resize, move, close, minimise) to its form, which raises the form's handlers.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form& form);
    Form& form() const { return m_form; }
    void releaseNative();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;   // of its QWindow
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Form& m_form;
    bool m_pressed = false;
};

// Sizes and positions the program asked for but the window system may still report as
// they were on the way (its reports come later and may be stale).
template <typename T>
class PendingReports {
public:
    void add(const T& value);
    bool matches(const T& value);   // drops what the window system has answered already
    bool empty();
    void clear() { m_items.clear(); }
private:
    struct Item { T value; qint64 until; };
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

struct Form::Private {
    enum class State { NotLoaded, Loaded, Unloaded };

    Form& q;
    FormWindow* window = nullptr;
    int32_t handle = 0;
    State state = State::NotLoaded;

    // Design-time settings.
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool controlBox = true, minButton = true, maxButton = true;
    bool showInTaskbar = true;
    QIcon icon;

    // Run-time state, as the program set it or the window system changed it.
    QString tag;
    WindowState windowState = vbNormal;
    bool visible = false;        // shown, as far as the program is concerned
    bool displayed = false;      // shown once already
    bool staysOnTop = false;
    Qt::WindowFlags appliedFlags;  // as last given to the widget, stays-on-top aside

    // Geometry in twips. Each size is either the outer one (frame included) or the inner
    // one (set by setClientSize and not since by Width/Height); the other follows from the
    // frame, which is known once the window manager has framed the window.
    float left = 0, top = 0, width = 4800, height = 3600;
    bool widthIsInner = false, heightIsInner = false;
    QMargins frame;              // pixels; an estimate until the window is framed
    PendingReports<QSize> pendingSizes;
    PendingReports<QPoint> pendingPositions;
    int applying = 0;            // > 0 while the runtime itself changes the native window
    Placement placement;
    bool settleCheckQueued = false;

    // Handlers of this form on the stack; the registry's reference to an unloaded form is
    // released only once none is.
    int busy = 0;
    bool releaseRequested = false;
    std::shared_ptr<Form> heldUntilIdle;
    bool inFormUnload = false;
    QEventLoop* modalLoop = nullptr;

    std::vector<Control*> controls;

    explicit Private(Form& form) : q(form) {}

    class Scope {
    public:
        explicit Scope(Private& d) : m_d(d) { ++m_d.busy; }
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        Private& m_d;
    };
    class Applying {
    public:
        explicit Applying(Private& d) : m_d(d) { ++m_d.applying; }
        ~Applying() { --m_d.applying; }
    private:
        Private& m_d;
    };

    void ensureLoaded();
    bool loaded() const { return state == State::Loaded; }
    bool unload(UnloadMode mode);
    void finishUnload();
    void requestRelease();
    void postRelease();

    void raiseResize();            // from program code: errors go to the caller
    void raiseResizeFromSystem();  // from Qt: through the error boundary

    float outerWidth() const;
    float outerHeight() const;
    float innerWidth() const;
    float innerHeight() const;
    QSize targetSize() const;      // inner size in pixels the stored twips imply
    QPoint targetPosition() const; // frame corner in pixels
    bool targetOnAScreen() const;
    bool fixedSize() const;
    void applyGeometry();
    Qt::WindowFlags windowFlags() const;   // stays-on-top aside
    void applyWindowFlags();
    void estimateFrame();
    bool refreshFrame();
    void nativeGeometryReported();
    void queueSettleCheck();
    void windowStateReported(WindowState state);

    void showNative(bool modal);
    void runModalLoop();
    void focusFirstControl();
    void updateTabOrder();
};

} // namespace forms
