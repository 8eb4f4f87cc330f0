// The data center's program options and the music player's play modes.
#include "datacenter.h"

#include "playmode.h"
#include "sync.h"

#include <QRandomGenerator>

DataCenter::Options DataCenter::Options::Video() {
    return Options();
}

// Music options differ from default-constructed ones only in having play modes on.
DataCenter::Options DataCenter::Options::Music() {
    Options options;
    options.playModes = true;
    return options;
}

void DataCenter::SetOptions(const Options& options) {
    Sync lock(&m_dirMutex);
    m_options = options;
}

bool DataCenter::PlayModes() const {
    Sync lock(&m_dirMutex);
    return m_options.playModes;
}

int DataCenter::GetPlayMode() const {
    Sync lock(&m_dirMutex);
    return m_mode;
}

void DataCenter::SetPlayMode(int mode) {
    Sync lock(&m_dirMutex);
    m_mode = mode;
}

void DataCenter::SetRepeatHook(std::function<void()> hook) {
    Sync lock(&m_mutex);
    m_repeatHook = std::move(hook);
}

void DataCenter::GoNext(bool autoSwitch) {
    MoveByMode(autoSwitch, nullptr);
}

void DataCenter::GoNextAfter(const QString& endedId) {
    MoveByMode(true, &endedId);
}

// Reads the mode under m_dirMutex. Without play modes, or on a manual step, the list-loop path is
// taken whatever mode is set.
void DataCenter::MoveByMode(bool autoSwitch, const QString* from) {
    int mode = PLAY_MODE_LIST_LOOP;
    {
        Sync lock(&m_dirMutex);
        if (!m_options.playModes)
            mode = -1;
        else if (autoSwitch)
            mode = m_mode;
    }
    if (mode == -1 || mode == PLAY_MODE_LIST_LOOP) {
        StepForward(from);
        return;
    }
    std::function<void()> repeat;
    bool moved = false;
    {
        Sync dirLock(&m_dirMutex);
        // This is the announced total, not the count held. With 250 announced and 100 held, a draw
        // of 180 gets "", and nothing moves or repeats.
        const int total = m_dirNode.GetTotal();
        if (total <= 0)
            return;
        // Locks are taken m_dirMutex first, then m_mutex.
        Sync lock(&m_mutex);
        // Another song was chosen since: that choice stands.
        if (from && m_currentPlayId != *from)
            return;
        if (mode == PLAY_MODE_RANDOM) {
            // One generator for every thread, seeded by the system once.
            const QString id = m_dirNode.GetIdByIndex(static_cast<int>(QRandomGenerator::global()->bounded(total)));
            if (!id.isEmpty()) {
                m_currentPlayId = id;
                moved = true;
            }
        } else {
            // Any mode other than random or list loop copies the hook here. The hook then runs
            // after both locks are released.
            repeat = m_repeatHook;
        }
    }
    // Dropping the retained position happens outside the locks, and only when a new song was
    // actually chosen.
    if (moved)
        DropRetainPosition();
    else if (repeat)
        repeat();
}
