/*
 * Keeps one libmpv OpenGL render context for a core and lets renderers take turns drawing with it.
 * A renderer registers through setActive, gets the context from ensureContext and gives up its
 * place with release. The mutex guards who is active and which items are involved, as libmpv's
 * update callback reads the item too; the context itself is handled without the lock and belongs
 * to the render thread.
 */
#include "services/playback/mpv_render_slot.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QRunnable>

namespace brintle {

namespace {

// libmpv looks up GL functions through this, so an OpenGL context must be current on the calling
// thread; otherwise the lookup gives null.
void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

MpvRenderSlot::MpvRenderSlot(std::shared_ptr<mpv_handle> core) : m_core(std::move(core)) {}

MpvRenderSlot::~MpvRenderSlot()
{
    // Reached on the render thread when a renderer held the last reference; on the UI
    // thread only when no context was ever made.
    freeContext();
}

mpv_render_context *MpvRenderSlot::ensureContext(QQuickWindow *window, bool *recreated)
{
    if (recreated)
        *recreated = false;
    if (m_context)
        return m_context;
    mpv_opengl_init_params gl{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // On failure the pointer is reset, so the next call tries again.
    if (mpv_render_context_create(&m_context, m_core.get(), params) < 0) {
        m_context = nullptr;
        return nullptr;
    }
    mpv_render_context_set_update_callback(m_context, &MpvRenderSlot::onUpdate, this);
    m_hasContext = true;
    m_window = window;
    // A stream opened before any context existed, or while none did, found no video output and
    // had its video switched off; a context made at the start of a stream costs nothing to tell.
    if (recreated)
        *recreated = true;
    return m_context;
}

void MpvRenderSlot::freeContext()
{
    if (!m_context)
        return;
    // The callback holds a raw pointer to this slot, so it is detached before the context goes.
    mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
    mpv_render_context_free(m_context);
    m_context = nullptr;
    m_hasContext = false;
}

void MpvRenderSlot::setActive(const void *renderer, QQuickItem *item)
{
    // The renderer pointer serves only as an identity to compare and is never dereferenced.
    QMutexLocker lock(&m_mutex);
    m_active = renderer;
    m_item = item;
}

bool MpvRenderSlot::isActive(const void *renderer) const
{
    QMutexLocker lock(&m_mutex);
    return m_active == renderer;
}

bool MpvRenderSlot::release(const void *renderer)
{
    QMutexLocker lock(&m_mutex);
    // A replaced renderer must not clear its successor: after A, then B became active, release(A)
    // changes nothing and returns false, while release(B) returns true.
    if (m_active == renderer) {
        m_active = nullptr;
        m_item = nullptr;
    }
    return m_active == nullptr;
}

void MpvRenderSlot::setOwnerItem(QQuickItem *item)
{
    QMutexLocker lock(&m_mutex);
    m_owner = item;
}

bool MpvRenderSlot::hasOwnerItem() const
{
    QMutexLocker lock(&m_mutex);
    return !m_owner.isNull();
}

void MpvRenderSlot::engineGone()
{
    {
        // The lock ends with this block, before the job is scheduled. With a renderer still active
        // the context stays in use and is left alone.
        QMutexLocker lock(&m_mutex);
        m_owner = nullptr;
        if (m_active)
            return;
    }
    if (!m_context || !m_window)
        return;
    // Carries the freeing to the render thread; its shared pointer keeps the slot alive until the
    // job is deleted.
    class FreeJob final : public QRunnable
    {
    public:
        explicit FreeJob(std::shared_ptr<MpvRenderSlot> slot) : m_slot(std::move(slot)) {}
        void run() override { m_slot->freeContext(); }

    private:
        std::shared_ptr<MpvRenderSlot> m_slot;
    };
    m_window->scheduleRenderJob(new FreeJob(shared_from_this()), QQuickWindow::NoStage);
}

void MpvRenderSlot::onUpdate(void *self)
{
    // May run on a libmpv thread, so the repaint is queued to the item's own thread. Holding the
    // lock stops setActive or release from swapping the item between check and call.
    auto *slot = static_cast<MpvRenderSlot *>(self);
    QMutexLocker lock(&slot->m_mutex);
    if (slot->m_item)
        QMetaObject::invokeMethod(slot->m_item, "update", Qt::QueuedConnection);
}

} // namespace brintle
