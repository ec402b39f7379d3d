/*
 * Builds the login answer from the description fields and checks that the description's sizes can
 * be served.
 */
#include "DriveDescription.h"

#include "ByteOrder.h"

namespace drivesim {

Bytes DriveDescription::LoginAnswer() const {
  // Two fixed bytes 01 00, then the five one-byte fields.
  Bytes out{0x01, 0x00, talkVersion, addressSize, wordSize, addressStep, maxMessage};
  // Info words go as two little-endian bytes each, and the flash base as addressSize bytes.
  for (uint16_t w : infoWords) PutLe(out, w, 2);
  PutLe(out, flashBase, addressSize);
  // The name is zero-padded to exactly 16 bytes.
  for (size_t i = 0; i < 16; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  return out;
}

std::string DriveDescription::Validate() const {
  if (addressSize < 2 || addressSize > 4) return "asize must be 2, 3 or 4";
  if (wordSize != 2 && wordSize != 4) return "wsize must be 2 or 4";
  // A zero step is rejected before the modulo; wsize 4 with step 2 gives 2-byte units, while step
  // 3 fails.
  if (addressStep == 0 || wordSize % addressStep != 0)
    return "step must divide wsize (wsize for byte addressing, 1 for word addressing)";
  if (maxMessage < 32) return "maxmsg must be 32..255";
  if (name.size() > 16) return "name is longer than 16 bytes";
  // AddressLimit depends on addressSize, which is checked first; asize 3 gives a limit of
  // 0x1000000.
  if (flashBase >= AddressLimit()) return "flashbase does not fit the address size";
  return {};
}

}  // namespace drivesim
