/*
 * Checks the parsed drive sources as a whole and fills in each parameter's resolved fields:
 * permission, flags, limits, UPID and RAM/ROM addresses. BuildDrive runs a Builder that walks the
 * modules in listed order. For each module it merges the application flags, registers units and
 * visibility flags, checks the parameter tree and its values, and then lays out UPIDs and
 * addresses in two passes. Names, UPIDs, units and flags live in maps kept across modules, so each
 * must be unique drive-wide, and a module may import flags only from an earlier one. ParamsFor
 * then selects the parameters a given SubVersion includes.
 */
#include "TreeBuilder.h"

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "SourceReader.h"

namespace partreegen {

namespace {

// Maps each usage= word to the code stored in Param::addrUsage; Values rejects any word not listed
// here.
const std::map<std::string, uint16_t> kUsages = {
    {"ram", 0x0003}, {"rom", 0x000C}, {"ram+rom", 0x000B}, {"ram-ro", 0x0001}, {"ram-run", 0x0103}};

// Formats a number in uppercase hex for messages, e.g. 255 gives "0xFF".
std::string Hex(uint64_t v) {
  std::ostringstream s;
  s << "0x" << std::uppercase << std::hex << v;
  return s.str();
}

// Drops empty parts, so "a,,b" yields a and b; blanks are kept, so "a, b" yields "a" and " b".
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string part; std::getline(s, part, ',');)
    if (!part.empty()) out.push_back(part);
  return out;
}

// Keys a source line may give, by type.
std::set<std::string> AllowedKeys(const ParamType& t) {
  // Every type takes these four keys; the others depend on whether the type carries a value, has
  // limits, holds text or bits, sets flags or must sit under a parent type.
  std::set<std::string> keys = {"perm", "flags", "help", "vflag"};
  if (t.form != ValueForm::None) keys.insert({"usage", "def", "upid", "live"});
  if (t.hasLimits) keys.insert({"min", "max", "unit", "mode"});
  if (t.form == ValueForm::Text) keys.insert("maxsize");
  if (t.form == ValueForm::Bool || t.form == ValueForm::BitField) keys.insert("bits");
  if (t.setsFlags) keys.insert("setvflag");
  if (!t.parentType.empty()) keys.insert("value");
  return keys;
}

struct FlagInfo {
  char type;
  const VisibilityFlag* flag;
  size_t module;
};

// Bool16 and RadioDirBit values packed into shared words.
struct BitWord {
  // ram and rom address the word being filled; used starts at 16 so the first value of a group
  // finds the word full and takes a fresh pair of words.
  uint32_t ram = 0, rom = 0;
  int used = 16;
};

class Builder {
 public:
  Builder(DriveSource& drive, const BuildOptions& options) : drive_(drive), options_(options) {}

  void Run() {
    // Both regions must be set and start even; because Take advances only by even sizes, every
    // address handed out stays even.
    ram_ = options_.stress ? drive_.stressRam : drive_.paramRam;
    rom_ = options_.stress ? drive_.stressRom : drive_.paramRom;
    if (!ram_.set || !rom_.set) throw SourceError(drive_.where, "the stress tree needs 'stressram' and 'stressrom'");
    if (ram_.first % 2 != 0 || rom_.first % 2 != 0) throw SourceError(drive_.where, "regions must start even");
    nextRam_ = ram_.first;
    nextRom_ = rom_.first;
    // Outside stress builds each module resets the counter to its own base before allocating; in a
    // stress build numbering runs on across modules from the first module's base.
    if (!drive_.modules.empty()) nextUpid_ = drive_.modules.front().upidBase;
    for (size_t i = 0; i < drive_.modules.size(); ++i) {
      Module& m = drive_.modules[i];
      for (size_t k = 0; k < i; ++k)
        if (drive_.modules[k].name == m.name) throw SourceError(m.where, "module " + m.name + " listed twice");
      // Order matters: flags and units must be registered before Tree checks parameters against
      // them, and Tree must finish the whole module, e.g. widening a parent's bitWidth from its
      // RadioChildBit children, before Allocate sizes anything.
      AppFlags(m, i == 0);
      Units(m);
      Flags(m, i);
      Tree(m);
      if (!options_.stress) nextUpid_ = m.upidBase;
      for (int pass = 0; pass < 2; ++pass) Allocate(m, pass == 1);
    }
    // Runs after the loop, once every module's C flags are registered.
    CheckFlagCycles();
  }

 private:
  // Application flags merge into one drive-wide table; a name may recur only with the same value,
  // and the first module must define the four basic flags.
  void AppFlags(Module& m, bool first) {
    for (const auto& [name, value] : m.appFlags) {
      auto [it, added] = appFlags_.emplace(name, value);
      if (!added && it->second != value)
        throw SourceError(m.where, "application flag " + name + " is " + Hex(value) + " here but " +
                                       Hex(it->second) + " in an earlier module");
    }
    if (first) {
      for (const char* needed : {"PreLoad", "SavePar", "EditPar", "OsciVar"})
        if (!appFlags_.count(needed))
          throw SourceError(m.where, std::string("the first module must define the application flag ") + needed);
    }
  }

  void Units(Module& m) {
    for (const Unit& u : m.units) {
      // UUIDs must be positive and unique drive-wide; the map keeps a pointer into the module's
      // unit list for messages and for unit= lookups in Tree.
      if (u.uuid <= 0) throw SourceError(u.where, "unit UUID must be positive");
      auto [it, added] = units_.emplace(u.uuid, &u);
      if (!added)
        throw SourceError(u.where, "unit UUID " + std::to_string(u.uuid) + " already defined at " +
                                       it->second->where.Text());
    }
  }

  void Flags(Module& m, size_t index) {
    for (const VisibilityFlag& f : m.flags) {
      auto it = flags_.find(f.name);
      if (f.type == 'I') {
        if (it == flags_.end() || it->second.module >= index)
          throw SourceError(f.where, "I flag '" + f.name + "' names no flag of an earlier module");
        moduleFlags_[index].insert(f.name);
        continue;
      }
      if (it != flags_.end())
        throw SourceError(f.where, "visibility flag '" + f.name + "' already declared at " +
                                       it->second.flag->where.Text());
      flags_.emplace(f.name, FlagInfo{f.type, &f, index});
      moduleFlags_[index].insert(f.name);
    }
    // Equations are checked only after all of the module's flags are registered, so an equation
    // may name a flag declared further down.
    for (const VisibilityFlag& f : m.flags) {
      if (f.type != 'C') continue;
      // Equations are postfix and depth is the stack height: a name pushes one value, ! pops one
      // and pushes one, # and & pop two and push one. For "A B & !" depth goes 1, 2, 1, 1 and ends
      // at one value, as required.
      int depth = 0;
      for (const std::string& token : f.equation) {
        if (token.size() == 1 && (token == "!" || token == "#" || token == "&")) {
          const int needs = token == "!" ? 1 : 2;
          if (depth < needs) throw SourceError(f.where, "equation of '" + f.name + "': '" + token + "' lacks operands");
          depth -= needs - 1;
        } else if (token.size() == 1) {
          throw SourceError(f.where, "undefined command token: " + token);
        } else {
          if (!moduleFlags_[index].count(token))
            throw SourceError(f.where, "visibility flag with name '" + token + "' not found (equation of '" +
                                           f.name + "')");
          // The stack may hold at most 31 values.
          if (++depth >= 32) throw SourceError(f.where, "equation of '" + f.name + "' is too deep");
        }
      }
      if (depth != 1) throw SourceError(f.where, "equation of '" + f.name + "' must leave exactly one value");
    }
  }

  // Calculated flags that depend on themselves never settle.
  void CheckFlagCycles() {
    // Depth-first search over the C flags of every module; reaching a flag still marked visiting
    // means a cycle, while tokens naming no C flag end the path.
    std::map<std::string, int> state;  // 1 visiting, 2 done
    std::function<void(const VisibilityFlag&)> visit = [&](const VisibilityFlag& f) {
      state[f.name] = 1;
      for (const std::string& token : f.equation) {
        auto it = flags_.find(token);
        if (it == flags_.end() || it->second.type != 'C') continue;
        if (state[token] == 1) throw SourceError(f.where, "circular references between C flags '" + f.name +
                                                              "' and '" + token + "'");
        if (state[token] == 0) visit(*it->second.flag);
      }
      state[f.name] = 2;
    };
    for (const auto& [name, info] : flags_)
      if (info.type == 'C' && state[name] == 0) visit(*info.flag);
  }

  // An absent key yields fallback; a present value that ParseInteger rejects is an error, never a
  // fallback.
  int64_t Number(const Param& p, const std::string& key, int64_t fallback) {
    auto it = p.attrs.find(key);
    if (it == p.attrs.end()) return fallback;
    auto v = ParseInteger(it->second);
    if (!v) throw SourceError(p.where, p.name + ": " + key + "= is not a number: '" + it->second + "'");
    return *v;
  }

  std::string Text(const Param& p, const std::string& key) {
    auto it = p.attrs.find(key);
    return it == p.attrs.end() ? std::string() : it->second;
  }

  void Tree(Module& m) {
    // The module's index found by pointer arithmetic, so m must be an element of drive_.modules.
    const size_t moduleIndex = &m - drive_.modules.data();
    std::vector<Param*> open;  // the chain of ancestors of the next record
    // A record may go at most one level deeper than the previous one, so the first record must be
    // at level 1.
    int previous = 0;
    for (Param& p : m.params) {
      const ParamType& t = *p.type;
      if (p.level > previous + 1)
        throw SourceError(p.where, "can't insert parameter '" + p.name + "' at level " + std::to_string(p.level) +
                                       (previous == 0 ? " (the first record is at level 1)" : ""));
      previous = p.level;
      // Keeping level-1 entries leaves exactly p's ancestors; after records at levels 1, 2, 3, a
      // level-2 record keeps only the level-1 entry as its parent.
      open.resize(p.level - 1);
      Param* parent = open.empty() ? nullptr : open.back();
      if (parent != nullptr && !parent->type->isDirectory && !parent->type->isChoice)
        throw SourceError(p.where, parent->type->name + " '" + parent->name + "' cannot hold children");
      if (parent != nullptr && parent->type->isChoice && parent->type->childType != t.name)
        throw SourceError(p.where, "children of " + parent->type->name + " '" + parent->name + "' are " +
                                       parent->type->childType + ", not " + t.name);
      if (!t.parentType.empty() && (parent == nullptr || parent->type->name != t.parentType))
        throw SourceError(p.where, t.name + " '" + p.name + "' must be a child of a " + t.parentType);
      // p joins the chain before CheckSelfHiding, so its own vflag counts among the flags that
      // decide whether it is visible.
      open.push_back(&p);
      // since 0 marks a record present in every SubVersion; otherwise since must be newer than the
      // module's own subVersion.
      if (p.since != 0 && p.since <= m.subVersion)
        throw SourceError(p.where, "since= must name a later SubVersion of the module");

      auto [it, added] = names_.emplace(p.name, &p);
      if (!added) throw SourceError(p.where, "duplicate parameter name '" + p.name + "' (first at " +
                                                 it->second->where.Text() + ")");
      if (p.caption.size() > 31) throw SourceError(p.where, p.name + ": caption longer than 31 bytes");
      const std::set<std::string> allowed = AllowedKeys(t);
      for (const auto& [key, value] : p.attrs)
        if (!allowed.count(key)) throw SourceError(p.where, p.name + ": " + t.name + " takes no " + key + "=");

      p.permission = static_cast<int>(Number(p, "perm", 0x33));
      if (p.permission < 0 || p.permission > 0xFF) throw SourceError(p.where, p.name + ": perm= is 8-bit");
      p.helpIndex = Number(p, "help", 0);
      // Each listed application flag ORs its value into p.appFlags.
      for (const std::string& flag : SplitList(Text(p, "flags"))) {
        auto f = appFlags_.find(flag);
        if (f == appFlags_.end()) throw SourceError(p.where, p.name + ": unknown application flag '" + flag + "'");
        p.appFlags |= f->second;
      }
      // vflag must be usable in this module, own or imported; setvflag may name only B flags,
      // since C flags are computed from their equations.
      p.useVFlag = Text(p, "vflag");
      if (!p.useVFlag.empty() && !moduleFlags_[moduleIndex].count(p.useVFlag))
        throw SourceError(p.where, "visibility flag with name '" + p.useVFlag + "' not found");
      for (const std::string& flag : SplitList(Text(p, "setvflag"))) {
        if (!moduleFlags_[moduleIndex].count(flag))
          throw SourceError(p.where, "visibility flag with name '" + flag + "' not found");
        if (flags_.at(flag).type == 'C')
          throw SourceError(p.where, p.name + ": '" + flag + "' is calculated; parameters set only B flags");
        p.setVFlags.push_back(flag);
      }
      p.displayMode = Text(p, "mode");
      if (!p.displayMode.empty() && p.displayMode != "SCALED" && p.displayMode != "HEX" && p.displayMode != "DEC" &&
          p.displayMode != "BIN")
        throw SourceError(p.where, p.name + ": mode= is SCALED, HEX, DEC or BIN");
      if (t.hasLimits) {
        // unit= defaults to 1, and that UUID must still be defined by some module.
        p.unitId = Number(p, "unit", 1);
        if (!units_.count(p.unitId))
          throw SourceError(p.where, p.name + ": unit " + std::to_string(p.unitId) + " is not defined");
      }
      Values(p, parent);
      CheckSelfHiding(p, open);
    }
  }

  // The B flags a flag's value comes from.
  void Sources(const std::string& flag, std::set<std::string>& out, int depth = 0) {
    // Follows C equations down to the B flags they read, skipping one-character operator tokens;
    // the depth cap stops recursion on a cycle, which CheckFlagCycles reports only after all
    // modules.
    auto it = flags_.find(flag);
    if (it == flags_.end() || depth > 64) return;
    if (it->second.type != 'C') {
      out.insert(flag);
      return;
    }
    for (const std::string& token : it->second.flag->equation)
      if (token.size() > 1) Sources(token, out, depth + 1);
  }

  // A parameter that sets a flag deciding its own visibility either hides
  // itself for good or makes the visibility evaluation swing for ever.
  void CheckSelfHiding(const Param& p, const std::vector<Param*>& chain) {
    if (p.setVFlags.empty()) return;
    std::set<std::string> deciding;
    // Collects the B flags behind the vflag of p and of each ancestor in the chain.
    for (const Param* q : chain)
      if (!q->useVFlag.empty()) Sources(q->useVFlag, deciding);
    for (const std::string& flag : p.setVFlags)
      if (deciding.count(flag))
        throw SourceError(p.where, p.name + " sets flag '" + flag + "', which decides whether it is visible");
  }

  void Values(Param& p, Param* parent) {
    const ParamType& t = *p.type;
    // Child types carry only a 16-bit value= for their parent.
    if (!t.parentType.empty()) {
      if (!p.attrs.count("value")) throw SourceError(p.where, p.name + ": missing value=");
      p.childValue = Number(p, "value", 0);
      if (p.childValue < 0 || p.childValue > 0xFFFF) throw SourceError(p.where, p.name + ": value= is 16-bit");
      // value 5 shifts to 2, 1, 0, giving width 3; value 0 still gives 1. Allocate later reads the
      // parent's resulting bitWidth.
      if (t.name == "RadioChildBit") {
        int width = 1;
        while (width < 16 && (p.childValue >> width) != 0) ++width;
        parent->bitWidth = std::max(parent->bitWidth, width);
      }
      return;
    }
    if (t.form == ValueForm::None) return;
    const std::string usage = p.attrs.count("usage") ? Text(p, "usage") : (t.name == "CapDir" ? "rom" : "ram+rom");
    auto u = kUsages.find(usage);
    if (u == kUsages.end()) throw SourceError(p.where, p.name + ": unknown usage '" + usage + "'");
    p.addrUsage = u->second;
    // A live parameter takes its address from live=, so only RAM-only usages are allowed.
    p.live = p.attrs.count("live") != 0;
    if (p.live && usage != "ram-ro" && usage != "ram" && usage != "ram-run")
      throw SourceError(p.where, p.name + ": a live parameter has no ROM copy (usage ram, ram-ro or ram-run)");
    if (t.name == "CapDir" && usage != "rom") throw SourceError(p.where, p.name + ": a CapDir lives in ROM (usage rom)");
    // Text values are sized by maxsize and skip the numeric limits below.
    if (t.form == ValueForm::Text) {
      p.maxSize = static_cast<int>(Number(p, "maxsize", 0));
      if (p.maxSize < 1 || p.maxSize > 31) throw SourceError(p.where, p.name + ": maxsize= must be 1..31");
      p.defText = Text(p, "def");
      if (static_cast<int>(p.defText.size()) > p.maxSize)
        throw SourceError(p.where, p.name + ": default text longer than maxsize");
      return;
    }
    // min and max default to the type's range and must lie inside it; def defaults to 0, so a
    // range that excludes 0 needs an explicit def=.
    p.minValue = Number(p, "min", t.minimum);
    p.maxValue = Number(p, "max", t.maximum);
    p.defValue = Number(p, "def", 0);
    if (p.minValue < t.minimum || p.maxValue > t.maximum || p.minValue > p.maxValue)
      throw SourceError(p.where, p.name + ": limits " + std::to_string(p.minValue) + ".." +
                                     std::to_string(p.maxValue) + " do not fit " + t.name);
    if (p.defValue < p.minValue || p.defValue > p.maxValue)
      throw SourceError(p.where, p.name + ": default " + std::to_string(p.defValue) + " lies outside " +
                                     std::to_string(p.minValue) + ".." + std::to_string(p.maxValue));
  }

  // Returns next and advances it by bytes rounded up to even: with next 0x100 and 3 bytes it
  // returns 0x100 and leaves 0x104. Fails when the last byte used would pass region.last.
  uint32_t Take(uint32_t& next, const AddressRange& region, uint32_t bytes, const Param& p, const char* what) {
    const uint64_t end = uint64_t{next} + ((bytes + 1) & ~1u);
    if (end - 1 > region.last)
      throw SourceError(p.where, p.name + ": the " + what + " copies overflow their region " + Hex(region.first) +
                                     "-" + Hex(region.last));
    const uint32_t at = next;
    next = static_cast<uint32_t>(end);
    return at;
  }

  // Pass 0 lays out the parameters every SubVersion has, pass 1 those added
  // later, so a later SubVersion keeps every UPID and address of the earlier.
  void Allocate(Module& m, bool later) {
    // Groups bit values by their bits= name; local to one pass of one module, so no word is shared
    // across passes or modules.
    std::map<std::string, BitWord> words;
    for (Param& p : m.params) {
      const ParamType& t = *p.type;
      // Records without a value get no UPID or address; the since test picks since-0 records on
      // pass 0 and the rest on pass 1.
      if (t.form == ValueForm::None || (p.since != 0) != later) continue;
      // An explicit upid= does not advance the counter; clashes are caught through upids_.
      p.upid = p.attrs.count("upid") ? Number(p, "upid", 0) : nextUpid_++;
      if (p.upid < 0 || p.upid > 0xFFFF) throw SourceError(p.where, p.name + ": UPID " + Hex(p.upid) + " is not 16-bit");
      auto [it, added] = upids_.emplace(p.upid, &p);
      if (!added)
        throw SourceError(p.where, "duplicate UPID " + Hex(p.upid) + " of '" + p.name + "' (also '" +
                                       it->second->name + "' at " + it->second->where.Text() + ")");
      if (p.live) {
        // A live value gets only a RAM address, which must be even and lie outside both copy
        // regions, each compared as a closed range.
        const int64_t at = Number(p, "live", 0);
        const uint64_t end = static_cast<uint64_t>(at) + t.size - 1;
        if (at < 0 || at % 2 != 0) throw SourceError(p.where, p.name + ": live= must be an even address");
        for (const AddressRange& r : {ram_, rom_})
          if (!(end < r.first || static_cast<uint64_t>(at) > r.last))
            throw SourceError(p.where, p.name + ": live address " + Hex(at) + " overlaps the parameter copies");
        p.ramAddress = static_cast<uint32_t>(at);
        p.hasRam = true;
        continue;
      }
      const bool bits = t.form == ValueForm::Bool || t.form == ValueForm::BitField;
      // A BitField's width comes from its RadioChildBit children, at least 1; width 3 allows
      // defaults below 8.
      const int width = t.form == ValueForm::Bool ? 1 : std::max(1, p.bitWidth);
      if (t.form == ValueForm::BitField) {
        p.bitWidth = width;
        if (p.defValue >= (int64_t{1} << width))
          throw SourceError(p.where, p.name + ": default does not fit its " + std::to_string(width) + " bits");
      }
      if (bits && p.attrs.count("bits")) {
        BitWord& w = words[Text(p, "bits")];
        // A full word makes the group take a fresh 2-byte word in RAM and in ROM and restart at
        // bit 0; widths 3 and 3 then get bits 0 and 3.
        if (w.used + width > 16) {
          w.ram = Take(nextRam_, ram_, 2, p, "RAM");
          w.rom = Take(nextRom_, rom_, 2, p, "ROM");
          w.used = 0;
        }
        p.ramAddress = w.ram;
        p.romAddress = w.rom;
        p.ramBit = p.romBit = w.used;
        w.used += width;
        p.hasRam = p.hasRom = true;
        continue;
      }
      // Bit values without bits= fall through here and take a whole slot of the type's size; a
      // CapDir gets only a ROM copy.
      const uint32_t size = t.form == ValueForm::Text ? static_cast<uint32_t>(p.maxSize) : static_cast<uint32_t>(t.size);
      if (t.name != "CapDir") {
        p.ramAddress = Take(nextRam_, ram_, size, p, "RAM");
        p.hasRam = true;
      }
      p.romAddress = Take(nextRom_, rom_, size, p, "ROM");
      p.hasRom = true;
    }
  }

  DriveSource& drive_;
  BuildOptions options_;
  AddressRange ram_, rom_;
  uint32_t nextRam_ = 0, nextRom_ = 0;
  int64_t nextUpid_ = 0;
  // Drive-wide tables filled as modules are read; they make names, UPIDs, units and flags unique
  // across all modules.
  std::map<std::string, uint32_t> appFlags_;
  std::map<int64_t, const Unit*> units_;
  std::map<std::string, FlagInfo> flags_;
  std::map<size_t, std::set<std::string>> moduleFlags_;  // usable in each module: own, imported
  std::map<std::string, const Param*> names_;
  std::map<int64_t, const Param*> upids_;
};

}  // namespace

// Fills drive's parameters in place; the first failed check throws SourceError and stops the
// build.
void BuildDrive(DriveSource& drive, const BuildOptions& options) { Builder(drive, options).Run(); }

// Keeps the records with since 0 or since at most sub, in source order, as pointers into
// module.params.
std::vector<const Param*> ParamsFor(const Module& module, int sub) {
  std::vector<const Param*> out;
  for (const Param& p : module.params)
    if (p.since == 0 || p.since <= sub) out.push_back(&p);
  return out;
}

}  // namespace partreegen
