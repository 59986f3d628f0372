/*
 * Puts either a multi-line plain text edit or a single-line edit behind one TextBox, chosen at
 * construction; every method branches on whether m_plain or m_line is set. Text reaches a Change
 * event by two paths: setText from the program, and edited() from the widget's textChanged signal.
 * Both compare against m_text, the last text reported, so only a real difference raises Change.
 * m_settingText keeps edited() quiet while the code itself writes the widget. Left double-clicks
 * are taken over from the widgets and turned into a word selection and a DblClick event.
 */
#include "platform/forms/Controls.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/Strings.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace forms {

// Says beside the box, without taking the focus, that an edit was cut to fit it.
void tellCut(QWidget* box, int maxChars)
{
    // Anchored at the box's lower left corner, mapped to global coordinates as showText requires.
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())),
                       QStringLiteral("Only the first %1 characters were taken: this box holds no more.").arg(maxChars),
                       box);
}

namespace {

// The platform's word under the pointer: the run of characters between white space, as
// the text boxes of the original platform select it.
std::pair<int, int> wordAt(const QString& text, int position)
{
    // For example, in "ab cd", position 3 (on 'c') gives {3, 5}, and position 2 (on the space)
    // steps back to 'b' and gives {0, 2}. In " ab", position 0 gives {0, 0}.
    position = std::clamp(position, 0, int(text.size()));
    int start = position;
    // A position at the end or on white space takes the word just before it, if there is one;
    // otherwise the empty range is returned.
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
    // The document separates its lines with U+2029. They are turned back into '\n' so that Text()
    // gives line breaks as '\n' again.
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

class PlainEdit : public QPlainTextEdit {
public:
    std::function<void(int)> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Other buttons keep the base behaviour; a left double-click replaces it entirely, so the
        // widget's own word selection never runs.
        if (event->button() != Qt::LeftButton) {
            QPlainTextEdit::mouseDoubleClickEvent(event);
            return;
        }
        // doubleClicked must already be set; the TextBox constructor sets it before any click can
        // arrive.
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

} // namespace

// ---------------------------------------------------------------------------------------
// TextBox

TextBox::TextBox(Form& form, bool multiLine, int maxLength)
    : Control(form, multiLine ? static_cast<QWidget*>(new PlainEdit) : new LineEdit)
    , m_maxLength(maxLength)
{
    if (multiLine) {
        auto* edit = static_cast<PlainEdit*>(widget());
        m_plain = edit;
        // Tab moves the focus instead of inserting a tab character.
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setTabChangesFocus(true);
        edit->doubleClicked = [this](int position) { doubleClicked(position); };
        // With the edit as context object, the connection ends when the widget does.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { edited(); });
    } else {
        auto* edit = static_cast<LineEdit*>(widget());
        m_line = edit;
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
    // A MaxLength of zero or less means no limit.
    const QString limited = m_maxLength > 0 ? LeftChars(text, m_maxLength) : text;
    // While the flag is set, the textChanged signal this write causes skips edited(), so the
    // Change below is raised as coming from the program.
    m_settingText = true;
    if (m_plain)
        m_plain->setPlainText(limited);
    else
        m_line->setText(limited);
    m_settingText = false;
    // Read back from the widget rather than taken from `limited`, so m_text matches what Text()
    // reports later. Setting the text it already holds raises nothing.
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
    // The cut runs first, so m_text and the Change event both see the text the box really holds.
    enforceMaxLength();
    const QString now = Text();
    if (now == m_text)
        return;
    m_text = now;
    raiseFromUser(Change);
}

// The box takes no more than MaxLength characters (QLineEdit's own limit counts UTF-16 units,
// and would cut an emoji in half).
void TextBox::enforceMaxLength()
{
    if (m_maxLength <= 0)
        return;
    const LimitedEdit limited = LimitEdit(m_text, Text(), m_maxLength);
    if (!limited.cut)
        return;
    // The rewrite would raise textChanged again; the flag keeps edited() from running twice.
    m_settingText = true;
    if (m_plain) {
        m_plain->setPlainText(limited.text);
        QTextCursor cursor(m_plain->document());
        // Rewriting the text moves the cursor, so it is put back where LimitEdit says.
        cursor.setPosition(int(limited.cursor));
        m_plain->setTextCursor(cursor);
    } else {
        m_line->setText(limited.text);
        m_line->setCursorPosition(int(limited.cursor));
    }
    m_settingText = false;
    tellCut(widget(), m_maxLength);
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
    // The selection is made before DblClick is raised, so a handler can read it through SelText.
    raiseFromUser(DblClick);
}

int TextBox::MaxLength() const
{
    return m_maxLength;
}

QString TextBox::SelText() const
{
    // selectedText also uses U+2029 for line breaks.
    return m_plain ? fromDocumentText(m_plain->textCursor().selectedText()) : m_line->selectedText();
}

int TextBox::SelStart() const
{
    if (m_plain)
        return m_plain->textCursor().selectionStart();
    // Without a selection, QLineEdit's selectionStart is -1, so the cursor position is used
    // instead.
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
    // Moving the cursor without an anchor clears any selection, so SelLength becomes 0.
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
    // The selection is cut at the end of the text: with 10 characters, SelStart 7 and a length of
    // 5, it becomes 3.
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

} // namespace forms
