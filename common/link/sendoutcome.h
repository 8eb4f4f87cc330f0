// What became of a record sent to the host (Communication::sendMessage,
// CHostLink::Send).
#pragma once

#include <functional>

enum class SendOutcome {
    Written,           // written to the host connection at once
    HeldThenWritten,   // no host connected; written when it connected in time
    Dropped,           // never written: the hold time ran out, newer records pushed it out, or the write failed
};

using SendDone = std::function<void(SendOutcome)>;
