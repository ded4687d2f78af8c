#pragma once

#include "controls/focus_surface.h"

#include <QtQml/qqmlregistration.h>

namespace brintle {

// The behaviour of the focus frame around cards (FocusCard.qml draws it): a FocusSurfaceItem
// that also grows while focused, has a stronger frame in TV mode and knows no menu keys; a
// long press comes from the pointer only.
// Named in full: the QML type registrar finds a base class of the namespace only by its full name.
class FocusCardItem : public brintle::FocusSurfaceItem
{
    Q_OBJECT
    QML_ELEMENT
    // TV mode, bound to TvScope.tv by the view.
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged FINAL)
    // 1.12 focused in TV mode, 1.06 focused on the desktop, 1 otherwise.
    Q_PROPERTY(qreal focusScale READ focusScale NOTIFY lookChanged FINAL)
    // 4 in TV mode, 3 on the desktop, also while unfocused (then transparent).
    Q_PROPERTY(int cardFrameWidth READ cardFrameWidth NOTIFY lookChanged FINAL)
    Q_PROPERTY(bool glowing READ glowing NOTIFY lookChanged FINAL)

public:
    static constexpr qreal kTvScale = 1.12;
    static constexpr qreal kDesktopScale = 1.06;
    static constexpr int kAnimationMs = 120;

    explicit FocusCardItem(QQuickItem *parent = nullptr);

    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] qreal focusScale() const;
    [[nodiscard]] int cardFrameWidth() const { return m_tv ? 4 : 3; }
    [[nodiscard]] bool glowing() const { return m_tv && focused(); }

Q_SIGNALS:
    void tvChanged();
    void lookChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_tv = false;
};

} // namespace brintle
