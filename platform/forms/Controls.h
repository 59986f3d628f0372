#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class QWidget;
class QPixmap;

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
    void setTabIndex(int index);   // tab order among the form's controls, 0 first
    void setBackColor(uint32_t vbColor);
    bool Visible() const;
    void setVisible(bool on);
    void SetFocus();
    QWidget* widget() const;

protected:
    Control(Form& form, QWidget* widget);

private:
    Form& m_form;
    QPointer<QWidget> m_widget;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
};

class Label : public Control {
public:
    explicit Label(Form& form);
    QString Caption() const;
    void setCaption(const QString& caption);
    void setAlignmentCenter();
};

class TextBox : public Control {
public:
    // MultiLine with a vertical scroll bar, or single line; MaxLength 0 means no limit.
    TextBox(Form& form, bool multiLine, int maxLength = 0);
    QString Text() const;
    void setText(const QString& text);   // raises Change when the text differs
    int MaxLength() const;
    QString SelText() const;
    int SelStart() const;
    int SelLength() const;
    void setSelStart(int start);
    void setSelLength(int length);
    void setLocked(bool on);

    std::function<void()> Change;
    std::function<void()> DblClick;      // after the platform has selected the word under the pointer
};

class CommandButton : public Control {
public:
    explicit CommandButton(Form& form);
    QString Caption() const;
    void setCaption(const QString& caption);
    void setDefault(bool on);
    void Click();                        // as a user's click
    std::function<void()> onClick;
};

class ListBox : public Control {
public:
    explicit ListBox(Form& form);
    void AddItem(const QString& item);
    void Clear();
    int ListCount() const;
    QString List(int index) const;       // empty text outside the list
    int ListIndex() const;               // -1: none selected
    void setListIndex(int index);
};

// A drop-down combo box with an editable text part. Editing the text part clears the
// selected position (ListIndex -1); picking an item sets Text to it.
class ComboBox : public Control {
public:
    explicit ComboBox(Form& form);
    void AddItem(const QString& item);
    void Clear();
    int ListCount() const;
    QString List(int index) const;
    int ListIndex() const;
    void setListIndex(int index);        // -1 clears the selection and the text part
    QString Text() const;
    void setText(const QString& text);
};

// A picture that acts as a button: clicking the picture is clicking the button.
class Image : public Control {
public:
    explicit Image(Form& form);
    void setPicture(const QPixmap& picture);
    void setStretch(bool on);
    void Click();                        // as a user's click
    std::function<void()> onClick;
};

// A date picker with a check box: its Value is a date while the box is ticked, and the
// empty (null) value while it is clear.
class DTPicker : public Control {
public:
    explicit DTPicker(Form& form);
    bool CheckBox() const;
    void setCheckBox(bool on);
    QVariant Value() const;              // null, or a QDateTime
    void setValue(const QVariant& value); // null clears the box; a date ticks it
};

} // namespace forms
