#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QValidator>

namespace brintle {

// Characters as a reader counts them (grapheme clusters): "é" written with a combining accent
// and a flag are one each.
[[nodiscard]] int characterCount(const QString &text);

// The behaviour of every text entry; TvTextField.qml draws it around a TextInput, its editor.
// Outside TV mode it is a plain text field: focus goes straight to the editor. In TV mode a
// remote first lands on a display box showing the text, so the arrows move on instead of the
// cursor; an activate key but Space, or a click, starts editing; Back or Escape, submitting,
// or the editor losing focus stop it, and the box (or the caller's `focusNode`) is focused again.
class TvTextFieldItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(bool obscureText READ obscureText WRITE setObscureText NOTIFY obscureTextChanged FINAL)
    // Typing stops at this many characters (0: no limit); a longer text given to the field stays.
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged FINAL)
    // Takes the focus back when editing ends; the field itself when not given.
    Q_PROPERTY(QQuickItem *focusNode READ focusNode WRITE setFocusNode NOTIFY focusNodeChanged FINAL)
    Q_PROPERTY(QQuickItem *editor READ editor WRITE setEditor NOTIFY editorChanged FINAL)
    Q_PROPERTY(bool tv READ tv NOTIFY tvChanged FINAL)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged FINAL)
    // Whether the display box is shown: TV mode and not editing.
    Q_PROPERTY(bool showsBox READ showsBox NOTIFY editingChanged FINAL)
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayTextChanged FINAL)
    Q_PROPERTY(QValidator *lengthLimit READ lengthLimit CONSTANT FINAL)

public:
    explicit TvTextFieldItem(QQuickItem *parent = nullptr);
    ~TvTextFieldItem() override;

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool obscureText() const { return m_obscureText; }
    void setObscureText(bool obscure);
    [[nodiscard]] int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    [[nodiscard]] QQuickItem *focusNode() const { return m_focusNode; }
    void setFocusNode(QQuickItem *node);
    [[nodiscard]] QQuickItem *editor() const { return m_editor; }
    void setEditor(QQuickItem *editor);
    [[nodiscard]] bool tv() const;
    [[nodiscard]] bool editing() const { return m_editing; }
    [[nodiscard]] bool showsBox() const { return tv() && !m_editing; }
    [[nodiscard]] QString displayText() const;
    [[nodiscard]] QValidator *lengthLimit() const { return m_lengthLimit; }

    // Whether typing may turn the text into `candidate`.
    [[nodiscard]] bool allowsTyped(const QString &candidate) const;

    // The editor's text after the viewer changed it.
    Q_INVOKABLE void userEdited(const QString &text);
    // The editor's submit (Return, Enter, an input method's done key).
    Q_INVOKABLE void submit();
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void stopEditing();

Q_SIGNALS:
    // Every edit, with the new text.
    void changed(const QString &text);
    void submitted(const QString &text);

    void textChanged();
    void obscureTextChanged();
    void maxLengthChanged();
    void focusNodeChanged();
    void editorChanged();
    void tvChanged();
    void editingChanged();
    void displayTextChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setEditing(bool editing);
    void editorFocusChanged();
    void applyMode();

    QString m_text;
    bool m_obscureText = false;
    int m_maxLength = 0;
    bool m_editing = false;
    QPointer<QQuickItem> m_focusNode;
    QPointer<QQuickItem> m_editor;
    QValidator *m_lengthLimit;
};

} // namespace brintle
