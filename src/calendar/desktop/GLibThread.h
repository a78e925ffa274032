#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace dorvane {

// A thread of its own for GLib objects that must all be used from one thread.
//
// Every job runs on that thread with the thread's private GMainContext pushed as the
// thread-default context, and popped again after: the objects a job creates attach their
// signals and asynchronous answers to that context, which nobody else iterates, so a job that
// waits for an asynchronous answer iterates it itself (iterateUntil) and returns as soon as the
// answer is there. Callers on other threads hand jobs over and wait for them (run) or not (post).
class GLibThread {
public:
    GLibThread();
    // Runs the jobs still queued, then ends the thread.
    ~GLibThread();
    GLibThread(const GLibThread&) = delete;
    GLibThread& operator=(const GLibThread&) = delete;

    // Runs `job` on the thread and returns once it has run. From a job itself, runs it at once.
    void run(const std::function<void()>& job);
    // Queues `job` to run on the thread and returns at once.
    void post(std::function<void()> job);

    // From a job: dispatches the context's events until `done()` holds.
    void iterateUntil(const std::function<bool()>& done);
    // The same, for at most `patience`; whether `done()` holds.
    bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds patience);

private:
    struct Context;  // the thread's private GMainContext, known to the source file only

    void loop();

    std::unique_ptr<Context> m_context;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace dorvane
