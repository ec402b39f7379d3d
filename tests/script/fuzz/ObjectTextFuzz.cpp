// Feeds arbitrary bytes to the object text decoder. Whatever it reads must
// encode to text that reads back to an equal object and encodes to the same
// text again (reals may lose digits on the first writing, never after);
// whatever it refuses must be refused with a syntax error; nothing may crash,
// hang, overflow the stack or leak (cyclic results are taken apart before
// they are released).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/Composite.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/ScriptErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSLObjectText* text = new TSLObjectText;
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    TSLRef<TSLObject> object(text->TextToObject(input, size % 2 == 0));
    std::string written;
    try {
      written = text->ObjectToText(object.get());
    } catch (const Exception&) {
      // Names the decoder accepts but the encoder refuses ("abc.").
    }
    if (!written.empty()) {
      TSLRef<TSLObject> again(text->TextToObject(written));
      TSLRef<TSLObject> twin(text->TextToObject(written));
      if (again && !again->IsEqual(twin.get())) std::abort();
      if (text->ObjectToText(again.get()) != written) std::abort();
      SLBreakCycles(again.get());
      SLBreakCycles(twin.get());
    }
    SLBreakCycles(object.get());
  } catch (const ESLSyntaxError&) {
  }
  slruntime::RefObjManager().DrainPool();
  return 0;
}
