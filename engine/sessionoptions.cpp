/*
 * Video keeps the defaults. Music plays audio only, reads further ahead, decodes less ahead and
 * allows 100 read errors in a row.
 */
#include "sessionoptions.h"

SessionOptions SessionOptions::Video() {
    return SessionOptions();
}

SessionOptions SessionOptions::Music() {
    SessionOptions options;
    options.audioOnly = true;
    options.aheadMs = 300000;
    options.decodeAheadMs = 600;
    options.stoppedReportsComplete = true;
    options.reportWatched = false;
    options.readErrorLimit = 100;
    options.outageAtFirstOpen = true;
    return options;
}
