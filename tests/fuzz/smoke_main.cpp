// Runs a fuzz target without libFuzzer, so that the suite exercises it over
// fixed inputs: every file named on the command line (a folder: each file in
// it, in name order), each followed by variants of it with a few bytes
// changed, inserted or dropped, then pseudo-random inputs. The same
// inputs on every run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint64_t g_state = 0x9e3779b97f4a7c15ull;

uint64_t Next() {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

// Bias towards NULs and UTF-8 lead bytes, the interesting ones.
uint8_t RandomByte() {
    const uint8_t v = static_cast<uint8_t>(Next() >> 24);
    return (v % 5 == 0) ? 0 : (v % 7 == 0 ? static_cast<uint8_t>(0xc0 | (v & 0x3f)) : v);
}

void Run(const std::vector<uint8_t>& bytes) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// The input and `variants` copies of it with one to four small changes.
void RunWithVariants(const std::vector<uint8_t>& seed, long variants) {
    Run(seed);
    for (long v = 0; v < variants; ++v) {
        std::vector<uint8_t> bytes = seed;
        const int changes = 1 + static_cast<int>(Next() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = bytes.empty() ? 0 : static_cast<size_t>(Next() % bytes.size());
            switch (Next() % 3) {
            case 0:
                if (!bytes.empty())
                    bytes[at] = RandomByte();
                break;
            case 1: bytes.insert(bytes.begin() + static_cast<long>(at), RandomByte()); break;
            default:
                if (!bytes.empty())
                    bytes.erase(bytes.begin() + static_cast<long>(at));
                break;
            }
        }
        Run(bytes);
    }
}

std::vector<std::string> Files(const std::string& path) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                files.push_back(path + "/" + name);
        }
        closedir(dir);
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

long EnvLong(const char* name, long fallback) {
    const char* env = std::getenv(name);
    return env ? std::strtol(env, nullptr, 10) : fallback;
}

}   // namespace

int main(int argc, char** argv) {
    const long variants = EnvLong("KESTU_FUZZ_VARIANTS", 50);
    long seeds = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::string& file : Files(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            RunWithVariants(bytes, variants);
            ++seeds;
        }
    }
    const long runs = EnvLong("KESTU_FUZZ_RUNS", 500);
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        buf.resize(static_cast<size_t>(Next() % 4096));
        for (uint8_t& b : buf)
            b = RandomByte();
        Run(buf);
    }
    std::printf("%ld fixed inputs with %ld variants each, %ld random inputs\n", seeds, variants, runs);
    return 0;
}
