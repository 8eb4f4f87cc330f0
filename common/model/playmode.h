// Play modes of the music player: what follows when a song ends.
#pragma once

enum PLAY_MODE {
    PLAY_MODE_LIST_LOOP = 0,   // the next song in list order, the first after the last
    PLAY_MODE_RANDOM = 1,      // any song of the list, chosen at random
    PLAY_MODE_SINGLE = 2,      // the same song again from its start
};
