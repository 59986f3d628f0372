#pragma once

// Internals of the forms runtime, shared by its own sources (not part of its interface).

#include "platform/forms/Form.h"
#include "platform/forms/FormGeometry.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QEventLoop;

namespace forms {

// Raised by every modal show of the runtime (see onModalShow).
void aboutToShowModal();

// Says beside a text box, without taking the focus, that an edit was cut to fit it.
void tellCut(QWidget* box, int maxChars);

// A colour as VB writes it: &H00BBGGRR.
inline QColor fromVbColor(uint32_t vbColor)
{
    return QColor(vbColor & 0xFF, (vbColor >> 8) & 0xFF, (vbColor >> 16) & 0xFF);
}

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
    bool eventFilter(QObject* watched, QEvent* event) override; // of its QWindow
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Form& m_form;
    bool m_pressed = false;
};

struct Form::Private {
    enum class State { NotLoaded, Loaded, Unloaded };

    Form& q;
    FormWindow* window = nullptr;
    int32_t handle = 0;
    State state = State::NotLoaded;

    // Design-time settings.
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool showInTaskbar = true;
    QIcon icon;

    // Run-time state, as the program set it or the window system changed it.
    QString tag;
    WindowState windowState = vbNormal;
    bool visible = false; // shown, as far as the program is concerned
    bool displayed = false; // shown once already
    bool staysOnTop = false;
    Qt::WindowFlags appliedFlags; // as last given to the widget, stays-on-top aside

    FormGeometry geometry;
    PendingReports<QSize> pendingSizes;
    PendingReports<QPoint> pendingPositions;
    int applying = 0; // > 0 while the runtime itself changes the native window
    Placement placement;
    // Whether the window manager showed the window with the stored size, and at the stored
    // place, once it had settled after the show (see judge() and kSettledMs).
    bool sizeHonoured = false, positionHonoured = false;
    // The inner size the window manager gave the window instead of the stored one (a tiling
    // one): the controls are laid out for it (ScaleWidth, ScaleHeight), the stored size kept.
    std::optional<QSize> windowManagersSize;
    bool settled = false, settleQueued = false;
    bool settleCheckQueued = false;

    // Handlers of this form on the stack; the registry's reference to an unloaded form is
    // released only once none is.
    int busy = 0;
    bool releaseRequested = false;
    std::shared_ptr<Form> heldUntilIdle;
    bool inFormUnload = false;
    QEventLoop* modalLoop = nullptr;

    std::vector<Control*> controls;

    explicit Private(Form& form)
        : q(form)
    {
    }

    class Scope {
    public:
        explicit Scope(Private& d)
            : m_d(d)
        {
            ++m_d.busy;
        }
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Private& m_d;
    };
    class Applying {
    public:
        explicit Applying(Private& d)
            : m_d(d)
        {
            ++m_d.applying;
        }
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

    void raiseResize(); // from program code: errors go to the caller
    void raiseResizeFromSystem(); // from Qt: through the error boundary

    QSize targetSize() const { return geometry.targetSize(TwipsPerPixel::ofScreen()); }
    QPoint targetPosition() const { return geometry.targetPosition(TwipsPerPixel::ofScreen()); }
    QPoint reportedPosition() const;
    bool targetOnAScreen() const;
    bool fixedSize() const;
    void applyGeometry();
    Qt::WindowFlags windowFlags() const; // stays-on-top aside
    void applyWindowFlags();
    void estimateFrame();
    bool refreshFrame();
    void nativeGeometryReported();
    void queueSettleCheck();
    void checkSettled();
    void windowStateReported(WindowState state);

    void showNative(bool modal);
    void runModalLoop();
    void focusFirstControl();
    void updateTabOrder();
};

} // namespace forms
