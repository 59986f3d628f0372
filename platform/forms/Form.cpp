// A form's life (load, show, the modal loop, hide, unload) and its properties: over 500 lines,
// kept in one file because all of it works on Form::Private's state under the same rules of
// re-entrance, which are easier to keep in one view.
#include "platform/forms/Form.h"
#include "platform/forms/Controls.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Menu.h"
#include "platform/forms/TestingPrivate.h"
#include "platform/forms/X11.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

// A form's interface and its lifetime: loading, unloading and releasing, and the registries
// that find it. Its native window is in FormWindow.cpp, its geometry in FormGeometry.cpp.

namespace forms {
namespace {

// Never destroyed: the program's forms may outlive any static of this file at exit (Qt
// calls exit() when its connection to the X server breaks), and a form's destructor looks here.
std::unordered_map<int32_t, Form*>& formsByHandle()
{
    static auto* forms = new std::unordered_map<int32_t, Form*>;
    return *forms;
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

} // namespace

// ---------------------------------------------------------------------------------------
// Form::Private: lifetime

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

// ---------------------------------------------------------------------------------------
// Form

Form::Form()
    : d(std::make_unique<Private>(*this))
{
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
    palette.setColor(QPalette::Window, fromVbColor(vbColor));
    d->window->setPalette(palette);
    d->window->setAutoFillBackground(true);
}

void Form::setClientSize(float widthTwips, float heightTwips)
{
    d->geometry.width = widthTwips;
    d->geometry.height = heightTwips;
    d->geometry.widthIsInner = d->geometry.heightIsInner = true;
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
    return d->geometry.top;
}

void Form::setTop(float twips)
{
    d->ensureLoaded();
    if (twips == d->geometry.top)
        return;
    d->geometry.top = twips;
    d->applyGeometry();
}

float Form::Left()
{
    d->ensureLoaded();
    return d->geometry.left;
}

void Form::setLeft(float twips)
{
    d->ensureLoaded();
    if (twips == d->geometry.left)
        return;
    d->geometry.left = twips;
    d->applyGeometry();
}

float Form::Width()
{
    d->ensureLoaded();
    return d->geometry.outerWidth(TwipsPerPixel::ofScreen());
}

void Form::setWidth(float twips)
{
    d->ensureLoaded();
    // The outer width is kept from now on, even when it is the one the form has.
    const bool changed = twips != d->geometry.outerWidth(TwipsPerPixel::ofScreen());
    d->geometry.width = twips;
    d->geometry.widthIsInner = false;
    if (!changed)
        return;
    d->applyGeometry();
    d->raiseResize();
}

float Form::Height()
{
    d->ensureLoaded();
    return d->geometry.outerHeight(TwipsPerPixel::ofScreen());
}

void Form::setHeight(float twips)
{
    d->ensureLoaded();
    const bool changed = twips != d->geometry.outerHeight(TwipsPerPixel::ofScreen());
    d->geometry.height = twips;
    d->geometry.heightIsInner = false;
    if (!changed)
        return;
    d->applyGeometry();
    d->raiseResize();
}

float Form::ScaleWidth()
{
    d->ensureLoaded();
    const TwipsPerPixel scale = TwipsPerPixel::ofScreen();
    return d->windowManagersSize ? d->windowManagersSize->width() * scale.x : d->geometry.innerWidth(scale);
}

float Form::ScaleHeight()
{
    d->ensureLoaded();
    const TwipsPerPixel scale = TwipsPerPixel::ofScreen();
    return d->windowManagersSize ? d->windowManagersSize->height() * scale.y : d->geometry.innerHeight(scale);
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
    if (modal == vbModal)
        aboutToShowModal();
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

namespace {
std::function<void()>& modalShowHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void onModalShow(std::function<void()> handler)
{
    modalShowHandler() = std::move(handler);
}

void aboutToShowModal()
{
    if (const auto& handler = modalShowHandler())
        handler();
}

bool BringModalForward()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    modal->raise();
    modal->activateWindow();
    return true;
}

namespace {
Menu** poppedMenu = nullptr; // set while MenuPoppedBy runs its action
}

Menu* MenuPoppedBy(const std::function<void()>& action)
{
    Menu* popped = nullptr;
    Menu** const outer = std::exchange(poppedMenu, &popped);
    guard(action);
    poppedMenu = outer;
    return popped;
}

namespace {
struct MenuPlace {
    QPoint screenPixels;
    qint64 atMs;
};
std::optional<MenuPlace> nextMenuPlace;
constexpr qint64 kMenuPlaceLastsMs = 1000;

// Where a menu popped up now opens: where it was asked for a moment ago, else at the pointer.
QPoint popupPlace()
{
    std::optional<MenuPlace> place;
    std::swap(place, nextMenuPlace);
    if (!place || monotonicMs() - place->atMs > kMenuPlaceLastsMs)
        return QCursor::pos();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? place->screenPixels / screen->devicePixelRatio() : place->screenPixels;
}
} // namespace

void PopUpNextMenuAt(QPoint screenPixels)
{
    nextMenuPlace = MenuPlace{screenPixels, monotonicMs()};
}

void Form::PopupMenu(Menu& menu, int16_t flags)
{
    (void)flags; // Qt's menus take either button
    if (poppedMenu) { // asked while the form may still be loading
        *poppedMenu = &menu;
        return;
    }
    d->ensureLoaded();
    if (testing::detail::popupInstead(menu))
        return;
    Private::Scope scope(*d);
    menu.qmenu()->exec(popupPlace());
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
