// Ends the own process at once, without running destructors or handlers:
// the players end so when their window closes.
#pragma once

[[noreturn]] void killApplication(int code = 0);
