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
public:
    explicit VideoOutput(QQuickItem *parent = nullptr);
    ~VideoOutput() override;

    [[nodiscard]] MpvEngine *engine() const { return m_engine; }
    void setEngine(MpvEngine *engine);
    [[nodiscard]] int framesDrawn() const { return m_framesDrawn; }

    [[nodiscard]] Renderer *createRenderer() const override;

Q_SIGNALS:
    void engineChanged();
    void framesDrawnChanged();

private:
    friend class VideoRenderer;
    friend class VideoOutputRelay;
    void frameDrawn();
    void reenableVideo();

    QPointer<MpvEngine> m_engine;
    int m_framesDrawn = 0;
    std::shared_ptr<VideoOutputRelay> m_relay;
};

} // namespace brintle
