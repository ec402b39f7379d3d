// Feeds arbitrary bytes to the archive reader as an ".sla" file: headers
// that lie about their lengths, truncated entries, names of any size and
// entries whose text is malformed or enciphered must end in an error of the
// reader or the decoder, never in a crash, a hang or a read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/Exception.h"
#include "script/Archive.h"
#include "script/Composite.h"
#include "script/RefObj.h"
#include "script/StorageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TStorageManager* storage = new TStorageManager("/tmp/");
  static const std::string path = "/tmp/dv-fuzz-archive-" + std::to_string(::getpid()) + ".sla";
  static const struct Cleanup {
    ~Cleanup() { std::remove(path.c_str()); }
  } cleanup;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    std::abort();
  }
  try {
    TSLArchive archive(*storage, path, size % 2 == 0);
    for (const std::string& name : archive.EntryNames()) {
      try {
        TSLObject* object = archive.GetData(archive.GetEntry(name));
        SLBreakCycles(object);
      } catch (const Exception&) {
        // A malformed entry spoils itself only: the others stay readable.
      }
    }
  } catch (const Exception&) {
  }
  slruntime::RefObjManager().DrainPool();
  return 0;
}
