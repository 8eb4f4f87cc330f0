// Logging facade: LogManager::Msg(level, printf format, ...) and the scope
// tracer Infor. Levels: 0 traces, 1 progress, 2 notes, 3 warnings, 4 errors.
//
// Lines go to stderr and, when KESTU_LOG_FILE names a file, to that file as
// well. KESTU_LOG_LEVEL (0-5, default 3) sets the lowest level written; 5
// silences everything. Writing is serialised, so any thread may log.
#pragma once

#include <QMutex>
#include <atomic>
#include <cstdio>
#include <string>

#if defined(__GNUC__)
#define KESTU_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KESTU_PRINTF(fmt, args)
#endif

class LogManager {
public:
    static LogManager* GetInstance();

    // Reads the level and the optional log file from the environment.
    void init();
    void Msg(int level, const char* format, ...) KESTU_PRINTF(3, 4);

    int Level() const { return m_level.load(std::memory_order_relaxed); }
    void SetLevel(int level) { m_level.store(level, std::memory_order_relaxed); }

private:
    LogManager() = default;
    QMutex m_mutex;
    FILE* m_file = nullptr;
    std::atomic<int> m_level{3};
    std::atomic<bool> m_inited{false};
};

// Scope tracer: Infor tr(0, "Class_Function", "..."). Written at level 0 on
// entry and exit, so it is silent unless tracing is switched on.
class Infor {
public:
    Infor(int level, std::string location, std::string content = std::string());
    virtual ~Infor();

private:
    std::string m_location;
    std::string m_content;
    int m_level;
};
