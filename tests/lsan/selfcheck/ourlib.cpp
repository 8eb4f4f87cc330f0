// A library of ours that the self-check loads at run time and unloads: the
// block it loses must still be reported, named by the function that made it.
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((noinline)) void* kestu_selfcheck_lose_in_library() {
    void* block = std::malloc(96);
    std::memset(block, 1, 96);
    return block;
}
