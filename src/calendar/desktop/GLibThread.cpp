/*
 * Runs jobs one at a time, in posting order, on a single thread with a private main context.
 * post() queues a job and returns; run() also waits for its end. A job awaiting asynchronous
 * answers calls iterateUntil(), since nothing else dispatches them while it runs.
 */
#include "calendar/desktop/GLibThread.h"

#include <glib.h>

#include <future>

namespace dorvane {

struct GLibThread::Context {
    GMainContext* context = g_main_context_new();
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { g_main_context_unref(context); }
};

GLibThread::GLibThread() : m_context(std::make_unique<Context>()), m_thread([this] { loop(); }) {}

GLibThread::~GLibThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The jobs still queued run before this returns; only then may the destroying thread iterate
    // the context.
    m_thread.join();
    // Answers that arrived after the last job still hold references; let them go.
    while (g_main_context_iteration(m_context->context, FALSE)) {
    }
}

void GLibThread::run(const std::function<void()>& job) {
    // Queued from its own thread, the job would wait behind its caller forever.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        job();
        return;
    }
    std::promise<void> finished;
    // Capturing by reference works because this frame waits; get() rethrows what the job threw.
    post([&job, &finished] {
        try {
            job();
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    finished.get_future().get();
}

void GLibThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void GLibThread::iterateUntil(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(m_context->context, TRUE);
}

bool GLibThread::iterateUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds patience) {
    // A timer on the same context wakes the wait when the patience is over.
    bool over = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(patience.count()));
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &over, nullptr);
    g_source_attach(timer, m_context->context);
    while (!done() && !over) g_main_context_iteration(m_context->context, TRUE);
    // The timer points at `over`, so it must be gone before this frame is, fired or not.
    g_source_destroy(timer);
    g_source_unref(timer);
    // Asked again, so a condition met just as time ran out still counts.
    return done();
}

void GLibThread::loop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping alone does not end the loop: with two jobs left, both run first.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        GMainContext* context = m_context->context;
        // Asynchronous GLib calls begun in the job answer on the thread-default context, which
        // must be the one iterated here.
        g_main_context_push_thread_default(context);
        // Signals that came in since the last job are delivered first.
        while (g_main_context_iteration(context, FALSE)) {
        }
        job();
        g_main_context_pop_thread_default(context);
    }
}

}  // namespace dorvane
