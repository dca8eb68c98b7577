// Runs a libFuzzer target's LLVMFuzzerTestOneInput over the files named on
// the command line and the files in the folders named there, for builds
// without libFuzzer: the seeds and findings replayed as a test. With
// -max_len=N first, each input is cut to N bytes, as libFuzzer cuts the
// corpus it loads, so that both runs hand the target the same bytes. A target
// that finds a fault aborts, as it does under libFuzzer; a path that cannot
// be read fails the run rather than passing untested.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool isFolder(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The path itself, or the files of the folder (not its subfolders, and not
// the README that says what the findings are), in name order.
bool addInputs(const std::string &path, std::vector<std::string> &inputs)
{
    if (!isFolder(path)) {
        inputs.push_back(path);
        return true;
    }
    DIR *folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "README.md" && !isFolder(path + '/' + name))
            names.push_back(path + '/' + name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    inputs.insert(inputs.end(), names.begin(), names.end());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> inputs;
    std::size_t maxLength = std::size_t(-1);
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "-max_len=", 9) == 0) {
        maxLength = std::strtoul(argv[1] + 9, 0, 10);
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        if (!addInputs(argv[i], inputs)) {
            std::fprintf(stderr, "%s: cannot read the folder\n", argv[i]);
            return 2;
        }
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::ifstream file(inputs[i].c_str(), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot read the file\n", inputs[i].c_str());
            return 2;
        }
        std::vector<char> bytes(
            (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() > maxLength)
            bytes.resize(maxLength);
        // An empty vector's data() may be null; the targets are handed a
        // pointer to readable memory, as libFuzzer does.
        static const uint8_t nothing = 0;
        const uint8_t *data
            = bytes.empty() ? &nothing : reinterpret_cast<const uint8_t *>(&bytes[0]);
        LLVMFuzzerTestOneInput(data, bytes.size());
    }
    // On standard error: targets that run the tool send standard output nowhere.
    std::fprintf(
        stderr, "%lu inputs replayed, no fault\n", static_cast<unsigned long>(inputs.size()));
    return inputs.empty() ? 1 : 0;
}
