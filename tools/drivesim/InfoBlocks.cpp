/*
 * Builds, parses and finds the 64-byte information blocks kept in the drive's information area.
 * ParseInfoKeys turns key=value words into an InfoBlock, and Encode lays that block out as bytes
 * with a size word of 64 at offset 0 and the type at offset 2. InfoArea::Find walks the area one
 * slot at a time and accepts a slot only when HoldsBlock sees that size word and a usable type.
 * ProgramStart calls Find again and again, each time starting one slot past the previous hit,
 * until it reaches a program node.
 */
#include "InfoBlocks.h"

#include "ByteOrder.h"
#include "DriveMemory.h"

namespace drivesim {

namespace {

void PutText(Bytes& block, size_t offset, const std::string& text) {
  // Copies at most 16 bytes and adds no terminator. The block starts zero-filled, so shorter text
  // leaves zeros after it. Each offset Encode passes (12, 28, 48) plus 16 stays within the 64-byte
  // block.
  for (size_t i = 0; i < 16 && i < text.size(); ++i) block[offset + i] = static_cast<uint8_t>(text[i]);
}

bool HoldsBlock(const Bytes& slot) {
  const uint64_t size = GetLe(slot, 0, 2);
  const uint64_t type = GetLe(slot, 2, 2);
  // A slot holds a block only when its size word is exactly 64. A type of 0x0000 or 0xFFFF means
  // no block.
  return size == kInfoBlockBytes && type != 0x0000 && type != 0xFFFF;
}

}  // namespace

InfoBlock ParseInfoKeys(const std::vector<std::string>& words, size_t from, std::string& error) {
  InfoBlock block;
  bool haveNode = false;
  // Only the first bad number is reported. On failure the value becomes 0, so the block stays
  // usable while `error` carries the reason.
  auto number = [&](const std::string& key, const std::string& value, uint64_t max) -> uint64_t {
    auto v = ParseNumberUpTo(value, max);
    if (!v && error.empty()) error = key + ": bad number '" + value + "'";
    return v.value_or(0);
  };
  // Stops at the first error, so later words are not looked at.
  for (size_t i = from; i < words.size() && error.empty(); ++i) {
    auto kv = SplitKeyValue(words[i]);
    if (!kv) {
      error = "expected key=value, got '" + words[i] + "'";
      break;
    }
    const auto& [key, value] = *kv;
    if (key == "node") {
      block.nodeType = static_cast<uint16_t>(number(key, value, 0xFFFF));
      haveNode = true;
    } else if (key == "type") {
      block.infoType = static_cast<uint16_t>(number(key, value, 0xFFFF));
    } else if (key == "text1" || key == "text2" || key == "text3") {
      // The text is stored even when it is too long, but `error` is already set, so the caller
      // sees the failure. Encode would copy only 16 bytes of it.
      if (value.size() > 16) error = key + " is longer than 16 bytes";
      (key == "text1" ? block.text1 : key == "text2" ? block.text2 : block.text3) = value;
    } else if (key == "version") {
      block.version = static_cast<uint16_t>(number(key, value, 0xFFFF));
    } else if (key == "sub") {
      block.subVersion = static_cast<uint16_t>(number(key, value, 0xFFFF));
    } else if (key == "start") {
      block.startAddress = static_cast<uint32_t>(number(key, value, 0xFFFFFFFF));
    } else {
      error = "unknown info key " + key;
    }
  }
  // The missing node is reported only when nothing else went wrong first.
  if (error.empty() && !haveNode) error = "info needs node=N";
  return block;
}

Bytes InfoBlock::Encode() const {
  // Offsets are the 1-based positions of the layout minus one.
  Bytes block(kInfoBlockBytes, 0);
  SetLe(block, 0, kInfoBlockBytes, 2);
  SetLe(block, 2, infoType, 2);
  SetLe(block, 4, nodeType, 2);
  PutText(block, 12, text1);
  // A program node puts its 4-byte start address at offset 28, where text2 would go. The other 12
  // bytes of that field stay zero.
  if (nodeType == kProgramNode) {
    SetLe(block, 28, startAddress, 4);
  } else {
    PutText(block, 28, text2);
  }
  SetLe(block, 44, version, 2);
  SetLe(block, 46, subVersion, 2);
  PutText(block, 48, text3);
  return block;
}

std::optional<FoundInfoBlock> InfoArea::Find(const DriveMemory& memory, uint64_t fromUnit,
                                             uint16_t infoType) const {
  const uint64_t slot = SlotUnits();
  // SlotUnits is 64 / unitBytes_. A unit wider than 64 bytes gives 0 slots, and the search ends at
  // once.
  if (slot == 0) return std::nullopt;
  uint64_t at = first_;
  // Rounds `fromUnit` up to a slot boundary counted from first_. For example, with first_=0x100, a
  // 32-unit slot and fromUnit=0x105: 0x100 + ceil(5/32)*32 = 0x120.
  if (fromUnit > first_) at = first_ + (fromUnit - first_ + slot - 1) / slot * slot;
  // The `at >= first_` test ends the loop if `at += slot` wraps around.
  for (; at + slot - 1 <= last_ && at >= first_; at += slot) {
    const uint64_t byte = at * unitBytes_;
    if (!memory.IsMapped(byte, kInfoBlockBytes)) continue;
    const Bytes bytes = memory.Read(byte, kInfoBlockBytes);
    if (!HoldsBlock(bytes)) continue;
    const auto type = static_cast<uint16_t>(GetLe(bytes, 2, 2));
    // The size reported is always 64, because HoldsBlock accepted nothing else.
    if (infoType == 0 || type == infoType) return FoundInfoBlock{at, type, static_cast<uint16_t>(kInfoBlockBytes)};
  }
  return std::nullopt;
}

std::optional<uint32_t> InfoArea::ProgramStart(const DriveMemory& memory) const {
  for (uint64_t from = first_;;) {
    auto found = Find(memory, from, 0);
    if (!found) return std::nullopt;
    const Bytes bytes = memory.Read(found->address * unitBytes_, kInfoBlockBytes);
    // Reads the node type at offset 4 and, for a program node, the start address at offset 28, as
    // laid out by Encode.
    if (GetLe(bytes, 4, 2) == kProgramNode) return static_cast<uint32_t>(GetLe(bytes, 28, 4));
    // Continues one slot past this block. The loop ends only through Find returning nothing or a
    // program node being found.
    from = found->address + SlotUnits();
  }
}

}  // namespace drivesim
