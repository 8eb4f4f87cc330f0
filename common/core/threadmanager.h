// Process-wide registry of the playback engine's worker threads: creates
// them by type through a constructor the engine registers at start-up,
// stops them cooperatively, waits for them and deletes them once finished.
//
// A thread is never killed. One that still runs after the caller's last
// waiting round is abandoned instead: it stays invalid, leaves the
// registered list (so callers see it as gone and go on) and is deleted by
// CleanThread once it has finished on its own.
//
// Lock order: the registry's mutex, then a thread's own mutex.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QVariant>

class CBaseThread;

enum THREAD_TYPE {
    THREAD_DEMUX = 1,
    THREAD_PUSH_DECODE = 2,
    THREAD_VIDEODECODE = 3,
    THREAD_AUDIODECODE = 4,
    THREAD_OPEN = 5,
};

class ThreadManager : public QObject {
    Q_OBJECT

public:
    using Constructor = CBaseThread* (*)();

    // Created on the first call from any thread.
    static ThreadManager* GetInstance();
    static void DestroyInstance();

    // Constructor for RegisterType: ThreadManager::Construct<CDemuxThread>.
    template <class T>
    static CBaseThread* Construct() {
        return new T;
    }
    // Sets (or with null clears) the class made for a type. False for a
    // type outside THREAD_DEMUX..THREAD_OPEN.
    bool RegisterType(int type, Constructor create);

    // Null when a valid thread of the type has an equal tag, or when the
    // type has no registered constructor.
    CBaseThread* CreateThread(int type, const QVariant& data);
    // Asks every thread of the type with an equal tag to quit and marks it
    // invalid; it stays registered until it has finished.
    void StopThread(int type, const QVariant& data);
    // Asks the first thread of the type to quit again; abandons it when
    // retryTimes > maxTimes. False when none is registered.
    bool QuitExistThread(int type, int retryTimes, int maxTimes);
    // The same for the first invalid thread of the type with an equal tag.
    // False at once for a tag whose text is empty.
    bool IsInvalidThreadExist(int type, const QVariant& data, int retryTimes, int maxTimes);
    // Whether the first thread of the type has finished; true when none.
    bool IsFinished(int type);
    // Deletes every finished thread, registered or abandoned.
    void CleanThread();

    void Init();
    // Asks every thread to quit and empties the registered list; the
    // threads are deleted by CleanThread once finished.
    void Destroy();
    // Whether every thread whose type shares a bit with `types` finished.
    bool IsAllFinished(int types);
    // Whether an abandoned thread of the type still runs.
    bool AbandonedRunning(int type);

private:
    ThreadManager();
    ~ThreadManager() override;

    static bool ValidType(int type);
    // Asks `thread` (at `index` of the registered list) to quit again and
    // abandons it when retryTimes > maxTimes.
    void AskAgain(int index, int retryTimes, int maxTimes);
    static void DeleteFinished(QList<CBaseThread*>& list);

    QList<CBaseThread*> m_threadList;
    QList<CBaseThread*> m_abandonedList;
    Constructor m_create[THREAD_OPEN + 1] = {};
    QMutex m_mutex;
};
