// A stand-in for libFuzzer's driver where the compiler has none: replays the
// corpus, then mutates it at random (fixed seed, so a failure repeats) for a
// few seconds. Anything the target does wrong aborts or trips a sanitizer, so
// a passing run is one without a crash.
//   brief_fuzz_X CORPUS_DIR SECONDS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string input, const std::vector<std::string>& corpus, std::mt19937& random) {
  const auto pick = [&random](size_t bound) { return bound == 0 ? 0 : random() % bound; };
  for (int n = 1 + static_cast<int>(pick(4)); n > 0; --n) {
    switch (pick(7)) {
      case 0:  // flip bits of a byte
        if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << pick(8));
        break;
      case 1:  // a byte of any value
        if (!input.empty()) input[pick(input.size())] = static_cast<char>(pick(256));
        break;
      case 2:  // insert bytes
        input.insert(pick(input.size() + 1), std::string(1 + pick(8), static_cast<char>(pick(256))));
        break;
      case 3:  // erase a range
        if (!input.empty()) {
          const size_t at = pick(input.size());
          input.erase(at, 1 + pick(input.size() - at));
        }
        break;
      case 4:  // repeat a range
        if (!input.empty()) {
          const size_t at = pick(input.size());
          input.insert(pick(input.size()), input.substr(at, 1 + pick(16)));
        }
        break;
      case 5:  // splice with another input
        if (!corpus.empty()) {
          const std::string& other = corpus[pick(corpus.size())];
          input = input.substr(0, pick(input.size() + 1)) + other.substr(pick(other.size() + 1));
        }
        break;
      default:  // cut short
        input.resize(pick(input.size() + 1));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR SECONDS\n", argv[0]);
    return 2;
  }
  std::vector<std::string> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[1]);
    return 2;
  }
  for (const std::string& input : corpus) Run(input);
  std::mt19937 random(20261212);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    Run(Mutate(corpus[random() % corpus.size()], corpus, random));
    ++runs;
  }
  std::printf("%ld mutated inputs, no failure\n", runs);
  return 0;
}
