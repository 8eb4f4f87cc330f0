// The subtitle store as the data center sees it: the calls its subtitle
// loader makes. The engine's store (Lyrics) lives above the shared code, so
// the program registers it at start-up:
//   DataCenter::getInstance()->SetSubtitleStore(Lyrics::getInstance());
// GUI thread only, like the store itself.
#pragma once

#include <QString>

class ISubtitleStore {
public:
    virtual ~ISubtitleStore() = default;
    // Loads a subtitle file (".srt" or ".ass"); the offset starts at 0.
    virtual void Load(const QString& file) = 0;
    // Milliseconds added to every cue's times.
    virtual void SetTimeOffset(int ms) = 0;
    // The cloud file id of the loaded subtitle.
    virtual void SetSubtitleFileId(const QString& id) = 0;
    // Nothing loaded: no subtitle shows.
    virtual void Reset() = 0;
};
