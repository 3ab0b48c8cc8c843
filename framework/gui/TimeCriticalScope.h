#pragma once
// The calling thread at time-critical priority while a picture comes in, set
// back to normal on every way out.
#include <QThread>

class TimeCriticalScope {
public:
    TimeCriticalScope() { QThread::currentThread()->setPriority(QThread::TimeCriticalPriority); }
    ~TimeCriticalScope() { QThread::currentThread()->setPriority(QThread::NormalPriority); }
    TimeCriticalScope(const TimeCriticalScope&) = delete;
    TimeCriticalScope& operator=(const TimeCriticalScope&) = delete;
};
