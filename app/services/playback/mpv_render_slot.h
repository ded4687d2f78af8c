#pragma once

#include <QMutex>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class QQuickWindow;

namespace brintle {

// The engine's one render context, shared between the engine and whichever video item
// draws it. The context belongs to the window's OpenGL context: it is created and freed
// on the render thread only, and it keeps the core alive until it is gone, because a core
// must never end before its render context.
class MpvRenderSlot : public std::enable_shared_from_this<MpvRenderSlot>
{
public:
    explicit MpvRenderSlot(std::shared_ptr<mpv_handle> core);
    ~MpvRenderSlot();

    MpvRenderSlot(const MpvRenderSlot &) = delete;
    MpvRenderSlot &operator=(const MpvRenderSlot &) = delete;

    // Render thread, GL context current. Creates the context on first use; answers null
    // when libmpv refuses. `recreated` tells that a context was made now, so video must be
    // switched on again.
    mpv_render_context *ensureContext(QQuickWindow *window, bool *recreated);
    // Render thread, GL context current.
    void freeContext();
    // Any thread: whether a context exists now.
    [[nodiscard]] bool hasContext() const { return m_hasContext.load(); }

    // The renderer that draws now; others draw nothing. Any thread.
    void setActive(const void *renderer, QQuickItem *item);
    [[nodiscard]] bool isActive(const void *renderer) const;
    // Answers true when nobody draws with the slot any more.
    bool release(const void *renderer);

    // UI thread: the item that should show the engine next, or null when none should.
    // A renderer that lets go keeps the context while some item still wants it, so a
    // picture moving between items never switches video off.
    void setOwnerItem(QQuickItem *item);
    [[nodiscard]] bool hasOwnerItem() const;

    // UI thread: the engine is gone. A context nobody draws with is freed on the render
    // thread of its window; one in use is freed by its renderer.
    void engineGone();

private:
    static void onUpdate(void *self);

    std::shared_ptr<mpv_handle> m_core;
    mpv_render_context *m_context = nullptr;
    std::atomic<bool> m_hasContext = false;
    QPointer<QQuickWindow> m_window;
    mutable QMutex m_mutex;
    const void *m_active = nullptr;
    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_owner;
};

} // namespace brintle
