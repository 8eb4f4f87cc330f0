// Start-up of the playback engine: creates its singletons (media session,
// the three queues, the decoder) and registers the demux, decode and open
// thread classes with the thread registry. The render thread classes
// (THREAD_VIDEODECODE, THREAD_AUDIODECODE) are registered by their owners.
#pragma once

void EngineInit();
