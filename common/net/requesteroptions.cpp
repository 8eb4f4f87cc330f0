// The programs' options of the service client.
#include "requester.h"

#include "sync.h"

#include <QMutex>

namespace {
// A single options record is shared by every Requester in the process; the mutex guards each copy
// in and out of it.
QMutex s_optionsMutex;
Requester::Options s_options;
}   // namespace

Requester::Options Requester::Options::Video() {
    return Options();
}

Requester::Options Requester::Options::Music() {
    Options options;
    options.musicPlay = true;
    options.request = CRequestHttps::Options::Music();
    return options;
}

Requester::Options Requester::Options::Photo() {
    Options options;
    options.request = CRequestHttps::Options::Photo();
    // Under this rule IsForbidden blocks on any non-zero supervision code.
    options.supervision = SupervisionRule::OnlyZero;
    return options;
}

void Requester::SetOptions(const Options& options) {
    Sync lock(&s_optionsMutex);
    s_options = options;
}

// Returns a copy, so no caller holds a reference into the shared record.
Requester::Options Requester::GetOptions() {
    Sync lock(&s_optionsMutex);
    return s_options;
}

CRequestHttps::Options Requester::SendOptions() {
    return GetOptions().request;
}
