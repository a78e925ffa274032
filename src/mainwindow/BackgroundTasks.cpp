#include "mainwindow/BackgroundTasks.h"

namespace dorvane {

BackgroundTasks::~BackgroundTasks() {
    for (Task& task : m_tasks) task.thread.request_stop();
    // Each thread is joined as the list ends.
    m_tasks.clear();
}

void BackgroundTasks::finished(Task* task) {
    m_tasks.remove_if([task](const Task& known) { return &known == task; });
}

}  // namespace dorvane
