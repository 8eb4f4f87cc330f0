// Runs a fuzz target over a fixed number of pseudo-random inputs (and the
// files named on the command line), so the suite exercises it without
// libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    const char* env = std::getenv("KESTU_FUZZ_RUNS");
    const long runs = env ? std::strtol(env, nullptr, 10) : 500;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const size_t len = static_cast<size_t>(state % 4096);
        buf.resize(len);
        for (size_t k = 0; k < len; ++k) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Bias towards NULs and UTF-8 lead bytes, the interesting ones.
            const uint8_t v = static_cast<uint8_t>(state >> 24);
            buf[k] = (v % 5 == 0) ? 0 : (v % 7 == 0 ? static_cast<uint8_t>(0xc0 | (v & 0x3f)) : v);
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs\n", runs);
    return 0;
}
