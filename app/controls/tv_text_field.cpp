/*
 * Holds the field's text and passes the focus between the field, which acts as a box, and the
 * editor inside it. In TV mode the box has the focus until a key or click starts editing;
 * submitting, back or a loss of focus ends it. Outside TV mode, focus that reaches the field goes
 * straight on to the editor. The process-wide TV flag and m_editing pick the state, and
 * applyMode() sets who can be focused when the mode or the editor changes.
 */
#include "controls/tv_text_field.h"

#include "controls/key_table.h"
#include "controls/spatial_focus.h"
#include "controls/tv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QValidator>

namespace brintle {

namespace {

// Refuses typing past the field's limit. The editor keeps a longer text given to it (a
// validator that refused it would leave the editor accepting anything after).
class LengthLimit : public QValidator
{
public:
    explicit LengthLimit(TvTextFieldItem *field) : QValidator(field), m_field(field) {}

    State validate(QString &input, int &) const override { return m_field->allowsTyped(input) ? Acceptable : Invalid; }

private:
    TvTextFieldItem *m_field;
};

} // namespace

// Counts what a reader sees as characters, not UTF-16 units: an e followed by a combining accent
// has size 2 but counts as 1. The finder returns -1 past the end, so empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

TvTextFieldItem::TvTextFieldItem(QQuickItem *parent) : QQuickItem(parent), m_lengthLimit(new LengthLimit(this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(TvScope::instance(), &TvScope::tvChanged, this, [this] {
        applyMode();
        Q_EMIT tvChanged();
        Q_EMIT editingChanged(); // showsBox follows the mode
    });
}

TvTextFieldItem::~TvTextFieldItem()
{
    if (m_editor)
        m_editor->removeEventFilter(this);
}

void TvTextFieldItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    Q_EMIT displayTextChanged();
}

void TvTextFieldItem::setObscureText(bool obscure)
{
    if (obscure == m_obscureText)
        return;
    m_obscureText = obscure;
    Q_EMIT obscureTextChanged();
    Q_EMIT displayTextChanged();
}

void TvTextFieldItem::setMaxLength(int length)
{
    if (length == m_maxLength)
        return;
    m_maxLength = length;
    Q_EMIT maxLengthChanged();
}

void TvTextFieldItem::setFocusNode(QQuickItem *node)
{
    if (node == m_focusNode)
        return;
    m_focusNode = node;
    Q_EMIT focusNodeChanged();
}

void TvTextFieldItem::setEditor(QQuickItem *editor)
{
    if (editor == m_editor)
        return;
    if (m_editor) {
        m_editor->removeEventFilter(this);
        // Without this the old editor's focus changes would still run editorFocusChanged().
        disconnect(m_editor, nullptr, this, nullptr);
    }
    m_editor = editor;
    if (m_editor) {
        m_editor->installEventFilter(this);
        connect(m_editor, &QQuickItem::activeFocusChanged, this, &TvTextFieldItem::editorFocusChanged);
    }
    applyMode();
    Q_EMIT editorChanged();
}

bool TvTextFieldItem::tv() const
{
    return TvScope::instance()->tv();
}

QString TvTextFieldItem::displayText() const
{
    // One bullet for each visible character, so a letter built from several units does not show as
    // several.
    return m_obscureText ? QString(characterCount(m_text), QChar(0x2022)) : m_text;
}

bool TvTextFieldItem::allowsTyped(const QString &candidate) const
{
    if (m_maxLength <= 0)
        return true;
    const int length = characterCount(candidate);
    // A text that was set too long can still be shortened. With a limit of 5 and 8 characters
    // stored, an edit to 8 or 7 passes and 9 is refused; once 7 is stored, 8 is refused too.
    return length <= m_maxLength || length <= characterCount(m_text);
}

// Only edits that come through here emit changed(); a plain setText() does not. Text equal to the
// stored one is dropped, so an editor echoing a set value counts as no edit.
void TvTextFieldItem::userEdited(const QString &text)
{
    if (text == m_text)
        return;
    setText(text);
    Q_EMIT changed(m_text);
}

void TvTextFieldItem::submit()
{
    // Handlers run while editing is still on. If one moves the focus elsewhere,
    // editorFocusChanged() ends the editing, and stopEditing() then returns early and leaves the
    // focus there.
    Q_EMIT submitted(m_text);
    stopEditing();
}

void TvTextFieldItem::startEditing()
{
    if (!tv() || m_editing)
        return;
    // The state changes first, so bindings on it have run before the editor is given the focus.
    setEditing(true);
    if (m_editor) {
        m_editor->forceActiveFocus(Qt::OtherFocusReason);
        // Set by name because the editor is held as a plain QQuickItem. The position counts UTF-16
        // units, hence size() and not characterCount().
        m_editor->setProperty("cursorPosition", m_text.size());
    }
}

void TvTextFieldItem::stopEditing()
{
    if (!m_editing)
        return;
    setEditing(false);
    // Once the box is back, the remote stays on the field.
    QTimer::singleShot(0, this, [this] {
        // By the time this runs the field may be hidden or out of its window, or editing may have
        // begun again; taking the focus then would be wrong.
        if (!window() || !isVisible() || m_editing)
            return;
        QQuickItem *node = m_focusNode ? m_focusNode.data() : this;
        node->forceActiveFocus(Qt::TabFocusReason);
    });
}

void TvTextFieldItem::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    Q_EMIT editingChanged();
}

void TvTextFieldItem::editorFocusChanged()
{
    // Focus taken away while typing (a click elsewhere, a move by the application) ends the
    // editing where the focus went.
    if (m_editing && m_editor && !m_editor->hasActiveFocus())
        setEditing(false);
}

void TvTextFieldItem::applyMode()
{
    // The focus moves to what is focusable in the new mode first: Qt keeps a focused item focusable.
    if (tv() && !m_editing && m_editor && m_editor->hasActiveFocus())
        forceActiveFocus(Qt::OtherFocusReason);
    else if (!tv() && hasActiveFocus() && m_editor)
        m_editor->forceActiveFocus(Qt::OtherFocusReason);
    // The Tab stop is the field in TV mode and the editor otherwise, never both, and arrow-key
    // focus looks for the same flag.
    setActiveFocusOnTab(tv());
    if (m_editor)
        m_editor->setActiveFocusOnTab(!tv());
}

void TvTextFieldItem::componentComplete()
{
    QQuickItem::componentComplete();
    applyMode();
    // Completion comes once, which suits the rule of one follow() call per item.
    SpatialFocus::follow(this);
}

void TvTextFieldItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Outside TV mode the field is its editor.
    if (change == ItemActiveFocusHasChanged && value.boolValue && hasActiveFocus() && !tv() && m_editor)
        m_editor->forceActiveFocus(Qt::OtherFocusReason);
}

bool TvTextFieldItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || event->type() != QEvent::KeyPress || !m_editing)
        return QQuickItem::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyRole role = pressRole(*key);
    if (role == KeyRole::back) {
        key->accept();
        stopEditing();
        // Consumed, so this press ends the editing and does nothing further up.
        return true;
    }
    // Submitting here, before the editor sees the key, keeps the key from reaching the box
    // it returns to and opening it again.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        key->accept();
        // Repeats of a held key are swallowed without submitting again.
        if (!key->isAutoRepeat())
            submit();
        return true;
    }
    return false;
}

void TvTextFieldItem::keyPressEvent(QKeyEvent *event)
{
    if (showsBox() && pressRole(*event) == KeyRole::activate && opensTextField(event->key())) {
        event->accept();
        startEditing();
        return;
    }
    // An ignored key travels on to the parent items, which leaves arrows free to move the focus.
    event->ignore();
}

void TvTextFieldItem::mousePressEvent(QMouseEvent *event)
{
    // The release is delivered only to an item that accepted the press.
    event->accept();
}

void TvTextFieldItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the field before letting go cancels the click.
    if (!contains(event->position()))
        return;
    if (showsBox())
        startEditing();
    else if (m_editor)
        m_editor->forceActiveFocus(Qt::MouseFocusReason);
}

} // namespace brintle
