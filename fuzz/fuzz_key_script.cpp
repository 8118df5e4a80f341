// Fuzzes the key script parser: any bytes are checked without a crash, and a script
// that passes the check is played to its end, item by item, without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keys/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::optional<keys::KeyScript> script =
      keys::KeyScript::parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!script) {
    if (error.empty()) std::abort();  // a refused script always says why
    return 0;
  }
  std::size_t items = 0;
  while (std::optional<keys::ScriptItem> item = script->next()) {
    if (++items > size) std::abort();  // every item takes at least one byte
  }
  return 0;
}
