#include "platform/forms/Controls.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Strings.h"

#include <QComboBox>
#include <QLineEdit>

namespace forms {

ComboBox::ComboBox(Form& form, int maxLength)
    : Control(form, new QComboBox)
    , m_combo(static_cast<QComboBox*>(widget()))
    , m_maxLength(maxLength)
{
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setCompleter(nullptr);
    // Seen with Qt 6.4.2: when the text part loses focus or takes Return, QComboBox selects the
    // first item whose text equals the typed text exactly and reports it as activated, as if
    // picked from the list (a connection QComboBox makes to its line edit, not documented). A
    // typed text is never a pick here, so the box is not told. The test
    // QtAsRelied.AComboBoxPicksTheItemOfTheTypedTextWhenEditingEnds says when Qt stops doing so
    // and this can go.
    QObject::disconnect(m_combo->lineEdit(), &QLineEdit::editingFinished, m_combo, nullptr);
    QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_combo, [this] { m_listIndex = -1; });
    QObject::connect(m_combo->lineEdit(), &QLineEdit::textChanged, m_combo, [this] { edited(); });
    QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int index) { m_listIndex = index; });
}

void ComboBox::edited()
{
    QLineEdit* edit = m_combo->lineEdit();
    const LimitedEdit limited = LimitEdit(m_text, edit->text(), m_maxLength > 0 ? m_maxLength : edit->text().size());
    m_text = limited.text;
    if (!limited.cut)
        return;
    edit->setText(limited.text); // raises this again, with nothing to cut
    edit->setCursorPosition(int(limited.cursor));
    tellCut(widget(), m_maxLength);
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

} // namespace forms
