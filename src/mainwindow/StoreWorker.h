#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QThread;

namespace dorvane {

// One thread of its own on which the window's calendar store work runs, job after job in the
// order posted, so the GUI thread never waits for a store. A job returns what to do with its
// result; that runs on the thread this object lives on (the GUI thread), unless this object is
// gone by then.
//
// The calendar stores are not safe to call from two threads at once: everything the window asks
// of them goes through one worker, and nothing else touches them.
class StoreWorker : public QObject {
    Q_OBJECT
public:
    using Finish = std::function<void()>;
    using Job = std::function<Finish()>;

    // Thrown by reportProgress into a job that is cancelled, to end it where it is.
    struct Cancelled {};

    explicit StoreWorker(QObject* parent = nullptr);
    // Cancels the running job (its result is dropped), skips the jobs still queued and waits
    // only for the running job to reach its next report of progress.
    ~StoreWorker() override;

    // Queues `job` behind those posted before. An exception it throws ends the job; `onFailure`
    // then gets its message on the GUI thread.
    void post(Job job);
    void setFailureHandler(std::function<void(const QString& message)> onFailure);

    // Frees what `release` holds on the worker, between jobs, without making the window busy: a
    // long list takes a while to free. Runs before the worker ends, even when it is ending.
    void dispose(std::function<void()> release);
    // Deletes `object` (which has no parent, and lives on the GUI thread) on the worker.
    void dispose(QObject* object);

    // Whether a job is queued or running or its result not yet applied.
    bool busy() const { return m_pending > 0; }

    // Called by the running job, on the worker, when it can tell how far it is: the fraction
    // done, 0 to 1. Each job starts as one that cannot tell. Throws Cancelled once the worker
    // is ending, so a long job ends at its next report.
    void reportProgress(double fraction);
    // Whether the worker is ending: a job asks between its steps and stops early. Any thread.
    bool stopping() const { return m_stopping; }
    // reportProgress as a callback, for the job to hand to what it runs.
    std::function<void(double fraction)> progressReporter() {
        return [this](double fraction) { reportProgress(fraction); };
    }
    // The share of the running job done, 0 to 100; none while it cannot tell. Any thread.
    std::optional<int> percentDone() const;

signals:
    // busy() changed.
    void busyChanged(bool busy);

private:
    void run();
    void finished(const Finish& finish);

    std::function<void(const QString&)> m_onFailure;
    int m_pending = 0;  // GUI thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::deque<std::function<void()>> m_releases;
    QThread* m_workerThread = nullptr;  // under m_mutex until the constructor returns
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_percentDone = -1;
    std::thread m_thread;
};

}  // namespace dorvane
