#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// Up and down on a slider move the focus to the control above or below instead of being
// swallowed, once per press: a held key moves it once. Left and right stay the slider's own.
// TvSlider.qml puts one on its slider.
class TvSliderKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *slider READ slider WRITE setSlider NOTIFY sliderChanged FINAL)

public:
    explicit TvSliderKeys(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickItem *slider() const { return m_slider; }
    void setSlider(QQuickItem *slider);

Q_SIGNALS:
    void sliderChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_slider;
};

} // namespace brintle
