#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace brintle {

class MpvEngine;
class VideoOutputRelay;

// Draws an engine's frames in the scene. An engine is shown by one item at a time: giving
// it to another item moves the picture there without touching the stream.
class VideoOutput : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::MpvEngine *engine READ engine WRITE setEngine NOTIFY engineChanged FINAL)
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY framesDrawnChanged FINAL)
    // How the picture fits the item: "contain" (whole, black around), "fill" (stretched to its
    // frame) or "cover" (the item filled, the picture cropped); `pictureAspect` is the shape assumed
    // for the picture, 0 for the stream's own. Applied to the engine the item shows.
    Q_PROPERTY(QString pictureFit READ pictureFit WRITE setPictureFit NOTIFY shapeChanged FINAL)
    Q_PROPERTY(double pictureAspect READ pictureAspect WRITE setPictureAspect NOTIFY shapeChanged FINAL)
public:
    explicit VideoOutput(QQuickItem *parent = nullptr);
    ~VideoOutput() override;

    [[nodiscard]] MpvEngine *engine() const { return m_engine; }
    void setEngine(MpvEngine *engine);
    [[nodiscard]] int framesDrawn() const { return m_framesDrawn; }
    [[nodiscard]] const QString &pictureFit() const { return m_fit; }
    void setPictureFit(const QString &fit);
    [[nodiscard]] double pictureAspect() const { return m_aspect; }
    void setPictureAspect(double aspect);

    [[nodiscard]] Renderer *createRenderer() const override;

Q_SIGNALS:
    void engineChanged();
    void framesDrawnChanged();
    void shapeChanged();

private:
    friend class VideoRenderer;
    friend class VideoOutputRelay;
    void frameDrawn();
    void reenableVideo();
    void applyShape();

    QPointer<MpvEngine> m_engine;
    int m_framesDrawn = 0;
    QString m_fit = QStringLiteral("contain");
    double m_aspect = 0;
    std::shared_ptr<VideoOutputRelay> m_relay;
};

} // namespace brintle
