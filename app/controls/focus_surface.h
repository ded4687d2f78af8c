#pragma once

#include <QAbstractListModel>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

namespace brintle {

// The behaviour of the focusable tile every screen builds its buttons, tiles, chips and rows
// from; FocusSurface.qml draws it. Giving it a `tap` or a `longPress` handler makes it a
// control: it takes focus, is pressed by a click or the activate keys (tap), and by a long
// press or the menu keys (longPress). A surface with neither is inert: never focused, deaf to
// pointer and keys.
class FocusSurfaceItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
    // Corner radius of the content inside the frame.
    Q_PROPERTY(qreal clipRadius READ clipRadius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(int frameWidth READ frameWidth CONSTANT FINAL)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged FINAL)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged FINAL)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged FINAL)
    Q_PROPERTY(bool actionable READ actionable NOTIFY actionableChanged FINAL)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged FINAL)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged FINAL)
    // How long a press must be held to count as a long press; the platform's time by default.
    Q_PROPERTY(int longPressMs READ longPressMs WRITE setLongPressMs NOTIFY longPressMsChanged FINAL)

public:
    static constexpr int kFrameWidth = 3;

    explicit FocusSurfaceItem(QQuickItem *parent = nullptr);

    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] qreal clipRadius() const { return std::max<qreal>(m_radius - 2, 0); }
    [[nodiscard]] static int frameWidth() { return kFrameWidth; }
    [[nodiscard]] bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool autofocus);
    [[nodiscard]] const QString &label() const { return m_label; }
    void setLabel(const QString &label);
    [[nodiscard]] bool focused() const { return hasActiveFocus(); }
    [[nodiscard]] bool actionable() const { return m_hasTap || m_hasLongPress; }
    [[nodiscard]] bool hovered() const { return m_hovered; }
    [[nodiscard]] bool pressed() const { return m_pressed; }
    [[nodiscard]] int longPressMs() const { return m_longPress.interval(); }
    void setLongPressMs(int ms);

Q_SIGNALS:
    void tap();
    void longPress();
    // After `focused` changed, with its new value.
    void focusChange(bool focused);

    void radiusChanged();
    void autofocusChanged();
    void labelChanged();
    void focusedChanged();
    void actionableChanged();
    void hoveredChanged();
    void pressedChanged();
    void longPressMsChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void updateActions();
    void tryAutofocus();
    void setPressed(bool pressed);
    void setHovered(bool hovered);

    qreal m_radius = 0;
    QString m_label;
    bool m_autofocus = false;
    bool m_autofocusDone = false;
    bool m_hasTap = false;
    bool m_hasLongPress = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_longPressed = false;
    QTimer m_longPress;
};

// The six on-screen keys that switch the shell's tab, in order: label and tab number. The
// labels follow the interface language.
class SoftKeysModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Roles { LabelRole = Qt::UserRole + 1, TabRole };

    explicit SoftKeysModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
};

} // namespace brintle
