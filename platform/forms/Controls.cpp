#include "platform/forms/Controls.h"
#include "platform/forms/App.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace forms {
namespace {

// The platform's word under the pointer: the run of characters between white space, as
// the text boxes of the original platform select it.
std::pair<int, int> wordAt(const QString& text, int position)
{
    position = std::clamp(position, 0, int(text.size()));
    int start = position;
    if (start == text.size() || text[start].isSpace()) {
        if (start == 0 || text[start - 1].isSpace())
            return {position, position};
        --start;
    }
    int end = start;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return {start, end};
}

QString fromDocumentText(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

class PlainEdit : public QPlainTextEdit {
public:
    std::function<void(int)> doubleClicked;
protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QPlainTextEdit::mouseDoubleClickEvent(event);
            return;
        }
        doubleClicked(cursorForPosition(event->position().toPoint()).position());
    }
};

class LineEdit : public QLineEdit {
public:
    std::function<void(int)> doubleClicked;
protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QLineEdit::mouseDoubleClickEvent(event);
            return;
        }
        doubleClicked(cursorPositionAt(event->position().toPoint()));
    }
};

// A picture that is a button for the keyboard too: Tab reaches it (after the controls with a
// tab index), Space or Enter presses it, and a dotted frame shows that it has the focus.
class PictureLabel : public QLabel {
public:
    PictureLabel() { setFocusPolicy(Qt::TabFocus); }
    std::function<void()> clicked;
protected:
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
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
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
    widget->setParent(form.widget());
    form.d->controls.push_back(this);
}

Control::~Control()
{
    auto& controls = m_form.d->controls;
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
    delete m_widget.data();
}

float Control::Left() const { return m_left; }
float Control::Top() const { return m_top; }
float Control::Width() const { return m_width; }
float Control::Height() const { return m_height; }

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

void Control::applyGeometry()
{
    const float x = Screen::TwipsPerPixelX();
    const float y = Screen::TwipsPerPixelY();
    m_widget->setGeometry(toPixels(m_left, x), toPixels(m_top, y), toPixels(m_width, x), toPixels(m_height, y));
}

void Control::setTabIndex(int index)
{
    m_tabIndex = index;
    m_form.d->updateTabOrder();
}

int Control::TabIndex() const
{
    return m_tabIndex;
}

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

void Control::setVisible(bool on)
{
    m_visible = on;
    m_widget->setVisible(on);
}

void Control::SetFocus()
{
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
    if (!handler)
        return;
    Form::Private::Scope scope(*m_form.d);
    handler();
}

void Control::raiseFromUser(const std::function<void()>& handler)
{
    if (!handler)
        return;
    Form::Private::Scope scope(*m_form.d);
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
// TextBox

TextBox::TextBox(Form& form, bool multiLine, int maxLength)
    : Control(form, multiLine ? static_cast<QWidget*>(new PlainEdit) : new LineEdit)
    , m_maxLength(maxLength)
{
    if (multiLine) {
        auto* edit = static_cast<PlainEdit*>(widget());
        m_plain = edit;
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setTabChangesFocus(true);
        edit->doubleClicked = [this](int position) { doubleClicked(position); };
        QObject::connect(edit->document(), &QTextDocument::contentsChange, edit, [this](int position, int, int added) {
            m_editStart = position;
            m_editEnd = position + added;
        });
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { edited(); });
    } else {
        auto* edit = static_cast<LineEdit*>(widget());
        m_line = edit;
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->doubleClicked = [this](int position) { doubleClicked(position); };
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { edited(); });
    }
}

QString TextBox::Text() const
{
    // The raw text: toPlainText() turns non-breaking spaces into spaces (as QTextDocument's
    // documentation says).
    return m_plain ? fromDocumentText(m_plain->document()->toRawText()) : m_line->text();
}

void TextBox::setText(const QString& text)
{
    const QString limited = m_maxLength > 0 ? text.left(m_maxLength) : text;
    m_settingText = true;
    if (m_plain)
        m_plain->setPlainText(limited);
    else
        m_line->setText(limited);
    m_settingText = false;
    const QString now = Text();
    if (now == m_text)
        return;
    m_text = now;
    raiseFromProgram(Change);
}

void TextBox::edited()
{
    if (m_settingText)
        return;
    enforceMaxLength();
    const QString now = Text();
    if (now == m_text)
        return;
    m_text = now;
    raiseFromUser(Change);
}

// A multi-line box takes no more than MaxLength characters: what an edit adds beyond
// that is cut from the end of what it added.
void TextBox::enforceMaxLength()
{
    if (!m_plain || m_maxLength <= 0)
        return;
    const int excess = int(Text().size()) - m_maxLength;
    if (excess <= 0)
        return;
    QTextCursor cursor(m_plain->document());
    const int end = std::min(m_editEnd, m_plain->document()->characterCount() - 1);
    cursor.setPosition(std::max(end - excess, std::min(m_editStart, end)));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_settingText = true;
    cursor.removeSelectedText();
    m_settingText = false;
}

void TextBox::doubleClicked(int position)
{
    const auto [start, end] = wordAt(Text(), position);
    if (m_plain) {
        QTextCursor cursor(m_plain->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_plain->setTextCursor(cursor);
    } else {
        m_line->setSelection(start, end - start);
    }
    raiseFromUser(DblClick);
}

int TextBox::MaxLength() const
{
    return m_maxLength;
}

QString TextBox::SelText() const
{
    return m_plain ? fromDocumentText(m_plain->textCursor().selectedText()) : m_line->selectedText();
}

int TextBox::SelStart() const
{
    if (m_plain)
        return m_plain->textCursor().selectionStart();
    return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
}

int TextBox::SelLength() const
{
    if (m_plain) {
        const QTextCursor cursor = m_plain->textCursor();
        return cursor.selectionEnd() - cursor.selectionStart();
    }
    return m_line->selectionLength();
}

void TextBox::setSelStart(int start)
{
    start = std::clamp(start, 0, int(Text().size()));
    if (m_plain) {
        QTextCursor cursor = m_plain->textCursor();
        cursor.setPosition(start);
        m_plain->setTextCursor(cursor);
    } else {
        m_line->setCursorPosition(start);
    }
}

void TextBox::setSelLength(int length)
{
    const int start = SelStart();
    length = std::clamp(length, 0, int(Text().size()) - start);
    if (m_plain) {
        QTextCursor cursor = m_plain->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        m_plain->setTextCursor(cursor);
    } else {
        m_line->setSelection(start, length);
    }
}

// ---------------------------------------------------------------------------------------
// CommandButton

CommandButton::CommandButton(Form& form)
    : Control(form, new QPushButton)
    , m_button(static_cast<QPushButton*>(widget()))
{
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
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

int ListBox::ListIndex() const
{
    return m_list->currentRow();
}

void ListBox::setListIndex(int index)
{
    if (index < -1 || index >= m_list->count())
        throw FormsError("Invalid property value");
    m_list->setCurrentRow(index);
}

// ---------------------------------------------------------------------------------------
// ComboBox

ComboBox::ComboBox(Form& form, int maxLength)
    : Control(form, new QComboBox)
    , m_combo(static_cast<QComboBox*>(widget()))
{
    m_combo->setEditable(true);
    if (maxLength > 0)
        m_combo->lineEdit()->setMaxLength(maxLength);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setCompleter(nullptr);
    // Seen with Qt 6.4: when the text part loses focus or takes Return, QComboBox selects the
    // first item whose text equals the typed text exactly and reports it as activated, as if
    // picked from the list. A typed text is never a pick here, so the box is not told.
    QObject::disconnect(m_combo->lineEdit(), &QLineEdit::editingFinished, m_combo, nullptr);
    QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_combo, [this] { m_listIndex = -1; });
    QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int index) { m_listIndex = index; });
}

void ComboBox::AddItem(const QString& item)
{
    // Adding items changes neither the selection nor the text part.
    const QString text = m_combo->currentText();
    m_combo->addItem(item);
    if (m_combo->currentIndex() != m_listIndex) {
        m_combo->setCurrentIndex(m_listIndex);
        m_combo->setEditText(text);
    }
}

void ComboBox::Clear()
{
    m_combo->clear();
    m_combo->clearEditText();
    m_listIndex = -1;
}

int ComboBox::ListCount() const
{
    return m_combo->count();
}

QString ComboBox::List(int index) const
{
    return m_combo->itemText(index);
}

int ComboBox::ListIndex() const
{
    return m_listIndex;
}

void ComboBox::setListIndex(int index)
{
    if (index < -1 || index >= m_combo->count())
        throw FormsError("Invalid property value");
    m_listIndex = index;
    m_combo->setCurrentIndex(index);
}

QString ComboBox::Text() const
{
    return m_combo->currentText();
}

void ComboBox::setText(const QString& text)
{
    m_listIndex = -1;
    m_combo->setEditText(text);
}

// ---------------------------------------------------------------------------------------
// Image

Image::Image(Form& form)
    : Control(form, new PictureLabel)
    , m_picture(static_cast<QLabel*>(widget()))
{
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
    auto* layout = new QHBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_check->setVisible(false);
    m_check->setChecked(true);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    m_edit->setDateTimeRange(QDateTime(QDate(1601, 1, 1), QTime(0, 0)), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    m_edit->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    QObject::connect(m_check, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
}

bool DTPicker::CheckBox() const
{
    return !m_check->isHidden();
}

void DTPicker::setCheckBox(bool on)
{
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
    if (value.isNull() || !value.isValid()) {
        if (!CheckBox())
            throw FormsError("Invalid property value: a date picker without a check box always holds a date");
        m_check->setChecked(false);
        return;
    }
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        throw FormsError("Invalid property value: not a date");
    m_edit->setDateTime(dateTime);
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
    if (!on)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}

void Timer::elapsed()
{
    if (!m_form.IsLoaded()) {
        m_timer->stop();
        return;
    }
    if (!onTimer)
        return;
    Form::Private::Scope scope(*m_form.d);
    guard(onTimer);
}

} // namespace forms
