#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace dorvane {

// The one owner of the window's background work (checking an account, syncing, forgetting a
// password): each task runs on a thread of its own, and its result reaches a callback on the
// GUI thread. Ending this object (with the window that owns it) asks every task to stop, through
// the stop token each gets, and waits for them; a result that comes after is dropped, so no
// callback outlives its owner and no thread outlives the window.
class BackgroundTasks : public QObject {
    Q_OBJECT
public:
    explicit BackgroundTasks(QObject* parent = nullptr) : QObject(parent) {}
    // Asks every task to stop and waits for each.
    ~BackgroundTasks() override;

    // Runs `work(stopToken)` off the GUI thread, then `then(result)` on it while this object
    // lives. `work` should look at the token (or hand it on) when it can wait long.
    template <typename Work, typename Then>
    void run(Work work, Then then) {
        auto* task = &m_tasks.emplace_back();
        task->thread = std::jthread([this, task, work = std::move(work),
                                     then = std::move(then)](std::stop_token stop) mutable {
            using Result = std::invoke_result_t<Work&, std::stop_token>;
            auto result = std::make_shared<Result>(work(stop));
            // Queued to this object: dropped with it.
            QMetaObject::invokeMethod(
                this,
                [this, task, result, then = std::move(then)]() mutable {
                    finished(task);
                    then(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

    // How many tasks run or wait to hand over their result.
    int running() const { return static_cast<int>(m_tasks.size()); }

private:
    struct Task {
        std::jthread thread;
    };
    // Joins the task's thread (it has handed over its result) and forgets it.
    void finished(Task* task);

    std::list<Task> m_tasks;
};

}  // namespace dorvane
