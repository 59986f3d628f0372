/*
 * Implements the form's controls as owners of Qt widgets. Each Control parents its widget to the
 * form's window, joins the form's list of controls, and keeps its place and size in twips,
 * converting them to pixels on each change. Input reported by Qt reaches the program's handlers
 * through raiseFromUser, inside the form's busy scope and the error boundary. raiseFromProgram
 * opens the scope only, so errors go back to the caller. Timer is not a Control: it owns a QTimer
 * and stops once its form is no longer loaded.
 */
#include "platform/forms/Controls.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <algorithm>

namespace forms {
namespace {

// A picture that is a button for the keyboard too: Tab reaches it (after the controls with a
// tab index), Space or Enter presses it, and a dotted frame shows that it has the focus.
class PictureLabel : public QLabel {
public:
    // Qt::TabFocus lets Tab reach the picture but keeps a mouse click from taking the focus.
    PictureLabel() { setFocusPolicy(Qt::TabFocus); }
    std::function<void()> clicked;

protected:
    // Space, Return and keypad Enter press the picture, and every other key goes to QLabel.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            clicked();
        else
            QLabel::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Inset by one pixel on each side, so the dotted frame is drawn inside the label's edge.
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    // A press only records whether it was the left button; the release decides whether there was a
    // click.
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click needs a left press and a left release inside the label, as with a button, so
        // releasing outside cancels it. For a 100 by 40 label, a release at (120, 10) is outside
        // rect() and raises nothing.
        const bool click
            = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click)
            clicked();
    }

private:
    bool m_pressed = false;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Control

Control::Control(Form& form, QWidget* widget)
    : m_form(form)
    , m_widget(widget)
{
    // Parented to the form's window, the widget is shown and moved with the form.
    widget->setParent(form.widget());
    form.d->controls.push_back(this);
}

// Leaves the form's list first, so the tab order no longer reaches this control. m_widget is a
// QPointer, so a widget the form's window has already destroyed reads as null and the delete does
// nothing.
Control::~Control()
{
    auto& controls = m_form.d->controls;
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
    delete m_widget.data();
}

float Control::Left() const
{
    return m_left;
}
float Control::Top() const
{
    return m_top;
}
float Control::Width() const
{
    return m_width;
}
float Control::Height() const
{
    return m_height;
}

// Sets all four values before placing the widget once, rather than passing it through three
// in-between geometries.
void Control::Move(float left, float top, float width, float height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
}

void Control::setLeft(float twips)
{
    m_left = twips;
    applyGeometry();
}

void Control::setTop(float twips)
{
    m_top = twips;
    applyGeometry();
}

void Control::setWidth(float twips)
{
    m_width = twips;
    applyGeometry();
}

void Control::setHeight(float twips)
{
    m_height = twips;
    applyGeometry();
}

// Converts the stored twips with the screen's scale as it is at this call, which is 1440 / dpi (15
// at 96 dpi). Left and the other getters return the stored twips, never values read back from the
// widget.
void Control::applyGeometry()
{
    const float x = Screen::TwipsPerPixelX();
    const float y = Screen::TwipsPerPixelY();
    m_widget->setGeometry(toPixels(m_left, x), toPixels(m_top, y), toPixels(m_width, x), toPixels(m_height, y));
}

void Control::setTabIndex(int index)
{
    // The form rebuilds its whole tab order whenever any one index changes.
    m_tabIndex = index;
    m_form.d->updateTabOrder();
}

int Control::TabIndex() const
{
    return m_tabIndex;
}

// Setting Base, Window and Button shows the colour whichever role the widget paints with: an input
// field, a plain area or a button. autoFillBackground makes a plain widget such as a label paint
// Window at all.
void Control::setBackColor(uint32_t vbColor)
{
    QPalette palette = m_widget->palette();
    const QColor color = fromVbColor(vbColor);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    m_widget->setPalette(palette);
    m_widget->setAutoFillBackground(true);
}

bool Control::Visible() const
{
    return m_visible;
}

// m_visible keeps what the program asked for. It stays true while the form itself is hidden, when
// the widget would report itself not visible.
void Control::setVisible(bool on)
{
    m_visible = on;
    m_widget->setVisible(on);
}

void Control::SetFocus()
{
    // Goes through firstFocusWidget, so a DTPicker showing its check box gives the focus to the
    // box.
    firstFocusWidget()->setFocus();
}

QWidget* Control::widget() const
{
    return m_widget;
}

QWidget* Control::firstFocusWidget() const
{
    return m_widget;
}

QWidget* Control::lastFocusWidget() const
{
    return m_widget;
}

void Control::raiseFromProgram(const std::function<void()>& handler)
{
    // An empty handler raises nothing and opens no scope.
    if (!handler)
        return;
    // The scope marks the form busy, so an unload requested inside the handler releases the form
    // only after the handler returns.
    Form::Private::Scope scope(*m_form.d);
    handler();
}

void Control::raiseFromUser(const std::function<void()>& handler)
{
    if (!handler)
        return;
    Form::Private::Scope scope(*m_form.d);
    // An error here is shown and ends the program instead of reaching whoever caused the event.
    guard(handler);
}

// ---------------------------------------------------------------------------------------
// Label

Label::Label(Form& form)
    : Control(form, new QLabel)
    , m_label(static_cast<QLabel*>(widget()))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setWordWrap(true);
}

QString Label::Caption() const
{
    return m_label->text();
}

void Label::setCaption(const QString& caption)
{
    m_label->setText(caption);
}

void Label::setAlignmentCenter()
{
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// ---------------------------------------------------------------------------------------
// CommandButton

CommandButton::CommandButton(Form& form)
    : Control(form, new QPushButton)
    , m_button(static_cast<QPushButton*>(widget()))
{
    // clicked comes for the mouse, the keyboard and click() alike, so every path runs onClick
    // through the boundary.
    QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { raiseFromUser(onClick); });
}

QString CommandButton::Caption() const
{
    return m_button->text();
}

void CommandButton::setCaption(const QString& caption)
{
    m_button->setText(caption);
}

void CommandButton::Click()
{
    // click() emits clicked, so onClick runs through raiseFromUser and its error ends the program
    // instead of reaching this caller.
    m_button->click();
}

// ---------------------------------------------------------------------------------------
// ListBox

ListBox::ListBox(Form& form)
    : Control(form, new QListWidget)
    , m_list(static_cast<QListWidget*>(widget()))
{
}

void ListBox::AddItem(const QString& item)
{
    m_list->addItem(item);
}

void ListBox::Clear()
{
    m_list->clear();
}

int ListBox::ListCount() const
{
    return m_list->count();
}

QString ListBox::List(int index) const
{
    // item() gives null for an index outside 0 to count-1, which turns into empty text.
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

int ListBox::ListIndex() const
{
    return m_list->currentRow();
}

void ListBox::setListIndex(int index)
{
    // -1 is accepted and clears the selection through setCurrentRow(-1).
    if (index < -1 || index >= m_list->count())
        throw FormsError("Invalid property value");
    m_list->setCurrentRow(index);
}

// ---------------------------------------------------------------------------------------
// Image

Image::Image(Form& form)
    : Control(form, new PictureLabel)
    , m_picture(static_cast<QLabel*>(widget()))
{
    // The keyboard, the mouse and the program's Click all end in raiseFromUser(onClick).
    static_cast<PictureLabel*>(m_picture)->clicked = [this] { Click(); };
}

void Image::setPicture(const QPixmap& picture)
{
    m_picture->setPixmap(picture);
}

void Image::Click()
{
    raiseFromUser(onClick);
}

// ---------------------------------------------------------------------------------------
// DTPicker

DTPicker::DTPicker(Form& form)
    : Control(form, new QWidget)
    , m_check(new QCheckBox(widget()))
    , m_edit(new QDateTimeEdit(widget()))
{
    // Puts the check box at the left and lets the editor take the rest of the width (stretch 1),
    // with no margins.
    auto* layout = new QHBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    // Starts hidden and ticked, so the picker holds a date until CheckBox is turned on.
    m_check->setVisible(false);
    m_check->setChecked(true);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    m_edit->setDateTimeRange(QDateTime(QDate(1601, 1, 1), QTime(0, 0)),
                             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    m_edit->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // Clearing the tick disables the editor, so a value that is empty cannot be edited.
    QObject::connect(m_check, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
}

bool DTPicker::CheckBox() const
{
    // isHidden reports the setting itself, even while the form is not shown and isVisible would be
    // false.
    return !m_check->isHidden();
}

void DTPicker::setCheckBox(bool on)
{
    // Hiding the box ticks it, so a picker without a box always yields a date.
    m_check->setVisible(on);
    if (!on)
        m_check->setChecked(true);
}

QVariant DTPicker::Value() const
{
    if (CheckBox() && !m_check->isChecked())
        return QVariant();
    return m_edit->dateTime();
}

void DTPicker::setValue(const QVariant& value)
{
    // A null or an invalid QVariant both mean no date. That is only possible while the box is
    // shown, and it clears the tick.
    if (value.isNull() || !value.isValid()) {
        if (!CheckBox())
            throw FormsError("Invalid property value: a date picker without a check box always holds a date");
        m_check->setChecked(false);
        return;
    }
    const QDateTime dateTime = value.toDateTime();
    // A value that does not convert to a date throws before the picker is changed.
    if (!dateTime.isValid())
        throw FormsError("Invalid property value: not a date");
    m_edit->setDateTime(dateTime);
    // Ticking after setting the date means the editor, enabled again by toggled, already shows the
    // new date.
    m_check->setChecked(true);
}

QWidget* DTPicker::firstFocusWidget() const
{
    return CheckBox() ? static_cast<QWidget*>(m_check) : m_edit;
}

QWidget* DTPicker::lastFocusWidget() const
{
    return m_edit;
}

// ---------------------------------------------------------------------------------------
// Timer

Timer::Timer(Form& form)
    : m_form(form)
    , m_timer(std::make_unique<QTimer>())
{
    // Using the timer as the connection's context ends the connection when the timer is destroyed.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { elapsed(); });
}

Timer::~Timer() = default;

int Timer::Interval() const
{
    return m_timer->interval();
}

void Timer::setInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool Timer::Enabled() const
{
    return m_timer->isActive();
}

void Timer::setEnabled(bool on)
{
    // start() is called only when inactive because it restarts the count: enabling a running timer
    // keeps its count, while disabling and enabling restarts it.
    if (!on)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

void Timer::elapsed()
{
    // A timer whose form is no longer loaded stops at its next tick and stays stopped, calling
    // nothing.
    if (!m_form.IsLoaded()) {
        m_timer->stop();
        return;
    }
    if (!onTimer)
        return;
    // The busy scope keeps the form from being released while onTimer runs.
    Form::Private::Scope scope(*m_form.d);
    guard(onTimer);
}

} // namespace forms
