#include "widgets/video_output.h"

#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_render_slot.h"

#include <mpv/render_gl.h>

#include <QHash>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace brintle {

namespace {

// Which item shows each engine now; read by renderers while the UI thread waits for sync.
QHash<const MpvEngine *, QPointer<VideoOutput>> &currentOutputs()
{
    static QHash<const MpvEngine *, QPointer<VideoOutput>> outputs;
    return outputs;
}

} // namespace

// The render thread's way back to its item. It lives on the UI thread and outlives the item
// while a renderer still holds it, so the render thread posts to it and never reads the item,
// which the UI thread may be destroying at that moment.
class VideoOutputRelay : public QObject
{
public:
    explicit VideoOutputRelay(VideoOutput *output) : m_output(output) {}

    // Runs `call` on the item on the UI thread, if the item still exists then.
    void post(void (VideoOutput::*call)())
    {
        QMetaObject::invokeMethod(
            this,
            [this, call] {
                if (m_output)
                    (m_output->*call)();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<VideoOutput> m_output; // read on the UI thread only
};

class VideoRenderer final : public QQuickFramebufferObject::Renderer
{
public:
    ~VideoRenderer() override { drop(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        return new QOpenGLFramebufferObject(size, format);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *output = static_cast<VideoOutput *>(item);
        m_relay = output->m_relay;
        m_window = item->window();
        MpvEngine *engine = output->engine();
        std::shared_ptr<MpvRenderSlot> slot = engine ? engine->renderSlot() : nullptr;
        const bool mine = engine && currentOutputs().value(engine) == output;
        if (slot != m_slot || !mine)
            drop();
        if (slot && mine) {
            m_slot = slot;
            m_slot->setActive(this, item);
        }
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_slot || !m_slot->isActive(this)) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        bool recreated = false;
        mpv_render_context *context = m_slot->ensureContext(m_window, &recreated);
        if (!context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        if (recreated && m_relay)
            m_relay->post(&VideoOutput::reenableVideo);
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(context, params);
        if (m_relay)
            m_relay->post(&VideoOutput::frameDrawn);
    }

private:
    void drop()
    {
        if (!m_slot)
            return;
        // The last one drawing frees the context here, on the render thread, while the GL
        // context is current; another item that took over keeps it.
        if (m_slot->release(this) && !m_slot->hasOwnerItem())
            m_slot->freeContext();
        m_slot.reset();
    }

    std::shared_ptr<MpvRenderSlot> m_slot;
    std::shared_ptr<VideoOutputRelay> m_relay;
    QQuickWindow *m_window = nullptr;
};

VideoOutput::VideoOutput(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
      // The last holder may be the renderer on the render thread, hence deleteLater.
      ,
      m_relay(new VideoOutputRelay(this), [](VideoOutputRelay *relay) { relay->deleteLater(); })
{
    setMirrorVertically(false);
}

VideoOutput::~VideoOutput()
{
    setEngine(nullptr);
}

void VideoOutput::setEngine(MpvEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine && currentOutputs().value(m_engine) == this) {
        currentOutputs().remove(m_engine);
        if (auto slot = m_engine->renderSlot())
            slot->setOwnerItem(nullptr);
    }
    m_engine = engine;
    if (engine) {
        auto &outputs = currentOutputs();
        QPointer<VideoOutput> previous = outputs.value(engine);
        outputs.insert(engine, this);
        if (auto slot = engine->renderSlot())
            slot->setOwnerItem(this);
        // One picture per engine: the item that had it lets it go.
        if (previous && previous != this) {
            previous->m_engine = nullptr;
            Q_EMIT previous->engineChanged();
            previous->update();
        }
        connect(engine, &QObject::destroyed, this, [this, engine] {
            currentOutputs().remove(engine);
            update();
        });
    }
    applyShape();
    Q_EMIT engineChanged();
    update();
}

void VideoOutput::setPictureFit(const QString &fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    applyShape();
    Q_EMIT shapeChanged();
}

void VideoOutput::setPictureAspect(double aspect)
{
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    applyShape();
    Q_EMIT shapeChanged();
}

void VideoOutput::applyShape()
{
    if (!m_engine)
        return;
    // The engine draws the picture into the whole item: it keeps the shape (or drops it to
    // stretch), crops with pan-and-scan to cover, and takes the assumed shape as an override.
    const bool stretch = m_fit == QLatin1String("fill") && m_aspect <= 0;
    const bool cover = m_fit == QLatin1String("cover");
    m_engine->setProperty(QStringLiteral("keepaspect"), !stretch);
    m_engine->setProperty(QStringLiteral("panscan"), cover ? 1.0 : 0.0);
    m_engine->setProperty(QStringLiteral("video-aspect-override"),
                          m_aspect > 0 ? QVariant(m_aspect) : QVariant(QStringLiteral("no")));
}

QQuickFramebufferObject::Renderer *VideoOutput::createRenderer() const
{
    return new VideoRenderer();
}

void VideoOutput::frameDrawn()
{
    ++m_framesDrawn;
    Q_EMIT framesDrawnChanged();
}

void VideoOutput::reenableVideo()
{
    // libmpv switches video off when a render context goes away mid-stream.
    if (m_engine)
        m_engine->setProperty(QStringLiteral("vid"), QStringLiteral("auto"));
}

} // namespace brintle
