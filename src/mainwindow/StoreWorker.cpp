#include "mainwindow/StoreWorker.h"

#include <QThread>
#include <algorithm>
#include <exception>
#include <utility>

namespace dorvane {

StoreWorker::StoreWorker(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {
    // The worker's thread is known to Qt once it runs: objects are moved there to be deleted.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_workerThread != nullptr; });
}

StoreWorker::~StoreWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void StoreWorker::setFailureHandler(std::function<void(const QString&)> onFailure) {
    m_onFailure = std::move(onFailure);
}

void StoreWorker::post(Job job) {
    if (m_pending++ == 0) emit busyChanged(true);
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void StoreWorker::dispose(std::function<void()> release) {
    {
        std::lock_guard lock(m_mutex);
        m_releases.push_back(std::move(release));
    }
    m_wake.notify_all();
}

void StoreWorker::dispose(QObject* object) {
    object->moveToThread(m_workerThread);
    dispose([object] { delete object; });
}

void StoreWorker::run() {
    {
        std::lock_guard lock(m_mutex);
        m_workerThread = QThread::currentThread();
    }
    m_wake.notify_all();
    for (;;) {
        Job job;
        std::function<void()> release;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock,
                        [this] { return m_stopping || !m_jobs.empty() || !m_releases.empty(); });
            if (!m_releases.empty()) {
                release = std::move(m_releases.front());
                m_releases.pop_front();
            } else if (m_stopping) {
                return;
            } else {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
        }
        if (release) {
            release();
            continue;
        }
        m_percentDone = -1;
        Finish finish;
        try {
            finish = job();
        } catch (const Cancelled&) {
            continue;  // the worker is ending: what is left to free is freed, then it ends
        } catch (const std::exception& error) {
            finish = [this, message = QString::fromUtf8(error.what())] {
                if (m_onFailure) m_onFailure(message);
            };
        }
        // Queued to this object: dropped with it when the window goes first.
        QMetaObject::invokeMethod(
            this, [this, finish = std::move(finish)] { finished(finish); }, Qt::QueuedConnection);
    }
}

void StoreWorker::reportProgress(double fraction) {
    if (m_stopping) throw Cancelled{};
    m_percentDone = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
}

std::optional<int> StoreWorker::percentDone() const {
    const int percent = m_percentDone;
    if (percent < 0) return std::nullopt;
    return percent;
}

void StoreWorker::finished(const Finish& finish) {
    if (finish) finish();
    if (--m_pending == 0) emit busyChanged(false);
}

}  // namespace dorvane
