// The music player's builds of the shared singletons: the data center with
// play modes, the music play request, and the playback engine playing
// sound only (session, render-thread and watchdog options, the single-
// repeat hook). Run once at start-up, before any worker thread; the tests
// run it too.
#pragma once

void MusicEngineInit();
