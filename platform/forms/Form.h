#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class QIcon;

namespace forms {

class Menu;
class Control;
class FormWindow;
class Timer;

enum class BorderStyle {
    None = 0,
    FixedSingle = 1,
    Sizable = 2,
    FixedDialog = 3,
    FixedToolWindow = 4,
    SizableToolWindow = 5
};
enum WindowState : int16_t { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum Modality : int16_t { vbModeless = 0, vbModal = 1 };
enum UnloadMode : int16_t { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3 };
enum MouseButton : int16_t { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum PopupMenuFlags : int16_t { vbPopupMenuLeftButton = 0, vbPopupMenuRightButton = 2 };

// A form of the forms runtime: a top-level window with positions and sizes in twips.
//
// Create forms with std::make_shared. Design-time settings (border, colour, client size,
// icon, start state) are set in the derived class's constructor and do not load the form.
// The first use of a run-time property or method loads the form: Form_Load runs then.
// A loaded form keeps itself alive until it is unloaded; Unload() hides the window and
// releases the native window, never the object. Unloading an unloaded form does nothing;
// an unloaded form is not loaded again (its properties keep their last values).
//
// Events are raised synchronously by the property sets and calls that cause them, and
// also when the window system reports a user's resize or close. Setting a property to
// the value it already has raises nothing.
class Form : public std::enable_shared_from_this<Form> {
public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Design-time settings.
    void setBorderStyle(BorderStyle style);
    void setBackColor(uint32_t vbColor); // &H00BBGGRR
    void setClientSize(float widthTwips, float heightTwips);
    void setShowInTaskbar(bool on);
    void setIcon(const QIcon& icon);
    void setStartWindowState(WindowState state);

    // Run-time properties (twips for measures; outer = frame included).
    float Top();
    void setTop(float twips);
    float Left();
    void setLeft(float twips);
    float Width();
    void setWidth(float twips);
    float Height();
    void setHeight(float twips);
    // The inner size: the stored one, or the one the window manager shows the window with
    // where it keeps a size of its own (a tiling one), which is never stored.
    float ScaleWidth();
    float ScaleHeight();
    QString Tag();
    void setTag(const QString& tag);
    QString Caption(); // also a design-time setting: does not load
    void setCaption(const QString& caption);
    WindowState windowState(); // as the program started it or the user changed it
    bool Visible();
    int32_t hWnd(); // the handle platform calls take (see windowFromHandle)
    const QIcon& Icon();

    void Load(); // VB's Load statement: loads the form without showing it
    // Stays-on-top (the topmost band), as shell::SetWindowPos sets it: applied when the
    // window is mapped, or at once to a mapped window, which is neither moved nor re-created.
    void setStaysOnTop(bool on);
    bool StaysOnTop() const;

    // Shows the window on top and activates it when the event loop runs again; of forms shown
    // one after another in between, only the last is activated.
    void Show(Modality modal = vbModeless);
    void Hide();
    void Unload(); // raises Form_QueryUnload(vbFormCode) and Form_Unload; either may cancel
    bool IsLoaded() const;

    // Pops up a menu at the mouse position; returns when the menu has closed and the
    // chosen item's Click handler has run.
    void PopupMenu(Menu& menu, int16_t flags = vbPopupMenuLeftButton);

    // Controls are created as children of this widget.
    QWidget* widget();

    // Raised by the tray stand-in: the form's own mouse-move event.
    void raiseMouseMove(int16_t button, int16_t shift, float x, float y);

protected:
    virtual void Form_Load() { }
    virtual void Form_Resize() { }
    virtual void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode)
    {
        (void)Cancel;
        (void)UnloadMode;
    }
    virtual void Form_Unload(int16_t& Cancel) { (void)Cancel; }
    virtual void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y)
    {
        (void)Button;
        (void)Shift;
        (void)X;
        (void)Y;
    }
    virtual void Form_Click() { }

private:
    friend class FormWindow;
    friend class Control;
    friend class Timer;
    struct Private;
    std::unique_ptr<Private> d;
};

// The form whose hWnd() is the given handle, or nullptr.
std::shared_ptr<Form> windowFromHandle(int32_t hWnd);

// When a modal window is open, brings it forward and returns true: an action started from
// outside it (the tray) must not start a second one inside the first.
bool BringModalForward();

// Runs at the start of every modal show (a message box, a form shown modally), before it takes
// over: what must not wait for the user's answer, which may never come, is done here. One
// handler; an empty one removes it.
void onModalShow(std::function<void()> handler);

// The menu that `action` pops up, or nullptr: while it runs, PopupMenu shows nothing and only
// notes its menu. For a tray that shows the icon's menu itself (see the shell stand-in).
Menu* MenuPoppedBy(const std::function<void()>& action);

} // namespace forms
