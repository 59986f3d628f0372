#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class QPixmap;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QListWidget;
class QComboBox;
class QCheckBox;
class QDateTimeEdit;
class QTimer;

namespace forms {

class Form;

// Base of the controls placed on a form. Positions and sizes are in twips, relative to
// the form's inner area. Handlers are plain std::function members, set by the form
// (txtBody.Change = [this] { txtBody_Change(); }); they are raised synchronously by the
// property sets that cause them, and through the error boundary when Qt reports the user's
// input.
class Control {
public:
    virtual ~Control();
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void Move(float left, float top, float width, float height);
    void setLeft(float twips);
    void setTop(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    void setTabIndex(int index); // tab order among the form's controls, 0 first
    int TabIndex() const; // -1 until set
    void setBackColor(uint32_t vbColor);
    bool Visible() const;
    void setVisible(bool on);
    void SetFocus();
    QWidget* widget() const;
    // Where the focus enters and leaves the control in the tab order.
    virtual QWidget* firstFocusWidget() const;
    virtual QWidget* lastFocusWidget() const;

protected:
    Control(Form& form, QWidget* widget);
    // Runs a handler raised by the program's own property set: its errors go to the caller.
    void raiseFromProgram(const std::function<void()>& handler);
    // Runs a handler for the user's input, reported by Qt: through the error boundary.
    void raiseFromUser(const std::function<void()>& handler);

private:
    void applyGeometry();

    Form& m_form;
    QPointer<QWidget> m_widget;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_tabIndex = -1;
    bool m_visible = true;
};

class Label : public Control {
public:
    explicit Label(Form& form);
    QString Caption() const;
    void setCaption(const QString& caption);
    void setAlignmentCenter();

private:
    QLabel* m_label;
};

class TextBox : public Control {
public:
    // MultiLine with a vertical scroll bar, or single line; MaxLength 0 means no limit.
    TextBox(Form& form, bool multiLine, int maxLength = 0);
    QString Text() const;
    void setText(const QString& text); // raises Change when the text differs
    int MaxLength() const;
    QString SelText() const;
    int SelStart() const;
    int SelLength() const;
    void setSelStart(int start);
    void setSelLength(int length);

    std::function<void()> Change;
    std::function<void()> DblClick; // after the platform has selected the word under the pointer

private:
    void edited();
    void enforceMaxLength();
    void doubleClicked(int position);

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    int m_maxLength;
    QString m_text; // the text as the last Change left it
    bool m_settingText = false;
};

class CommandButton : public Control {
public:
    explicit CommandButton(Form& form);
    QString Caption() const;
    void setCaption(const QString& caption);
    void Click(); // as a user's click
    std::function<void()> onClick;

private:
    QPushButton* m_button;
};

class ListBox : public Control {
public:
    explicit ListBox(Form& form);
    void AddItem(const QString& item);
    void Clear();
    int ListCount() const;
    QString List(int index) const; // empty text outside the list
    int ListIndex() const; // -1: none selected
    void setListIndex(int index);

private:
    QListWidget* m_list;
};

// A drop-down combo box with an editable text part. Editing the text part clears the
// selected position (ListIndex -1); picking an item sets Text to it. MaxLength 0 means no
// limit on what can be typed into the text part.
//
// MaxLength counts characters as the database does (an emoji is one). An edit beyond it is
// cut from the end of what it put in, and the box says so beside itself.
class ComboBox : public Control {
public:
    explicit ComboBox(Form& form, int maxLength = 0);
    void AddItem(const QString& item);
    void Clear();
    int ListCount() const;
    QString List(int index) const;
    int ListIndex() const;
    void setListIndex(int index); // -1 clears the selection and the text part
    QString Text() const;
    void setText(const QString& text); // as an edit of the text part
private:
    void edited();

    QComboBox* m_combo;
    int m_listIndex = -1;
    int m_maxLength;
    QString m_text; // the text part as the last edit left it
};

// A picture that acts as a button: clicking the picture is clicking the button.
class Image : public Control {
public:
    explicit Image(Form& form);
    void setPicture(const QPixmap& picture);
    void Click(); // as a user's click
    std::function<void()> onClick;

private:
    QLabel* m_picture;
};

// A date picker with a check box: its Value is a date while the box is ticked, and the
// empty (null) value while it is clear.
class DTPicker : public Control {
public:
    explicit DTPicker(Form& form);
    bool CheckBox() const;
    void setCheckBox(bool on);
    QVariant Value() const; // null, or a QDateTime
    void setValue(const QVariant& value); // null clears the box; a date ticks it
    QWidget* firstFocusWidget() const override;
    QWidget* lastFocusWidget() const override;

private:
    QCheckBox* m_check;
    QDateTimeEdit* m_edit;
};

// A timer on a form: while Enabled, it raises onTimer every Interval milliseconds, through
// the error boundary, for as long as its form is loaded. Disabling and enabling it again
// starts the count afresh.
class Timer {
public:
    explicit Timer(Form& form);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    int Interval() const;
    void setInterval(int milliseconds);
    bool Enabled() const;
    void setEnabled(bool on);
    std::function<void()> onTimer;

private:
    void elapsed();

    Form& m_form;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace forms
