/*
 * Singleton logger that configures itself lazily: the first Msg reads the level and the optional
 * file from the environment. After that, each call formats the message and prefixes it with the
 * time, level and thread. The finished line is written under the mutex to stderr and to the file.
 */
#include "log.h"

#include "sync.h"

#include <QDateTime>
#include <QThread>
#include <cstdarg>
#include <cstdlib>

LogManager* LogManager::GetInstance() {
    static LogManager* s_instance = new LogManager;   // never destroyed
    return s_instance;
}

void LogManager::init() {
    Sync lock(&m_mutex);
    if (m_inited)
        return;
    // Values outside 0-5, or with no leading digit, keep the default; "2x" gives 2 because strtol
    // stops at the first non-digit.
    if (const char* lvl = std::getenv("KESTU_LOG_LEVEL")) {
        char* end = nullptr;
        long v = std::strtol(lvl, &end, 10);
        if (end != lvl && v >= 0 && v <= 5)
            m_level = static_cast<int>(v);
    }
    if (const char* path = std::getenv("KESTU_LOG_FILE")) {
        if (*path)
            m_file = std::fopen(path, "a");
    }
    m_inited = true;
}

void LogManager::Msg(int level, const char* format, ...) {
    // m_inited is read without the lock, so two threads may both enter init; its check under the
    // mutex makes the later one return.
    if (!m_inited)
        init();
    if (level < m_level.load(std::memory_order_relaxed) || !format)
        return;
    char body[2048];
    va_list ap;
    va_start(ap, format);
    // A longer message is cut to fit the 2048-byte buffer rather than dropped.
    std::vsnprintf(body, sizeof body, format, ap);
    va_end(ap);
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    char line[2200];
    std::snprintf(line, sizeof line, "%s [%d] %p %s\n", stamp.constData(), level,
                  static_cast<void*>(QThread::currentThread()), body);
    // Formatting happens outside the lock; only the writes are serialised, so lines from different
    // threads never interleave.
    Sync lock(&m_mutex);
    std::fputs(line, stderr);
    if (m_file) {
        std::fputs(line, m_file);
        std::fflush(m_file);
    }
}

Infor::Infor(int level, std::string location, std::string content)
    : m_location(std::move(location)), m_content(std::move(content)), m_level(level) {
    LogManager::GetInstance()->Msg(m_level, "> %s %s", m_location.c_str(), m_content.c_str());
}

Infor::~Infor() {
    LogManager::GetInstance()->Msg(m_level, "< %s", m_location.c_str());
}
