// Runs the fuzz target over files and folders (the seed corpus and any crash files)
// in builds without libFuzzer, so the harness is exercised by the normal test run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    int files = 0;
    auto run = [&](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        // Every prefix of a seed as well: truncation is the commonest damage.
        for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 64)
            LLVMFuzzerTestOneInput(bytes.data(), cut);
        ++files;
    };
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file())
                    run(entry.path());
        } else {
            run(p);
        }
    }
    std::printf("replayed %d files\n", files);
    return files > 0 ? 0 : 1;
}
