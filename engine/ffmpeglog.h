// FFmpeg's own log lines (its format dump, its protocol and demuxer
// messages) go to the program's log instead of straight to stderr, at the
// program's levels (errors as warnings, warnings as notes, information as
// progress, the rest as traces), with every address in them cut as
// AddressForLog cuts it. Installed once, by the first media session. Each
// line also tells HttpsOnly which of FFmpeg's readers logged it.
#pragma once

void InstallFfmpegLog();
