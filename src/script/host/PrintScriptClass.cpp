/*
 * A PrintService instance holds an optional TPrintDocument, a font table whose slot 0 is the
 * document's own font, and the current section, alignment, tab count and pending line. AddText and
 * AddWord append to line_; AddBreak, SetSection and FinishPrint flush it through EndLine into the
 * header, the footer or a body paragraph. Text methods throw without a document, and FinishPrint
 * throws unless BeginPrint came first. FinishPrint hands the document to the target from
 * MakeScriptPrinter, or only logs a warning when there is none.
 */
#include "script/host/PrintScriptClass.h"

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"

namespace {
// Prefix for error messages, e.g. "PrintService.AddText".
std::string Who(const char* method) { return std::string("PrintService.") + method; }
}  // namespace

const std::vector<TPrintScriptInstance::TMethodEntry>& TPrintScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"CreateDoc", &TPrintScriptInstance::CreateDoc},       {"DestroyDoc", &TPrintScriptInstance::DestroyDoc},
      {"BeginPrint", &TPrintScriptInstance::BeginPrint},     {"AbortPrint", &TPrintScriptInstance::AbortPrint},
      {"FinishPrint", &TPrintScriptInstance::FinishPrint},   {"AddText", &TPrintScriptInstance::AddText},
      {"AddWord", &TPrintScriptInstance::AddWord},           {"AddBreak", &TPrintScriptInstance::AddBreak},
      {"SetFont", &TPrintScriptInstance::SetFont},           {"CreateFont", &TPrintScriptInstance::CreateFont},
      {"ClearFont", &TPrintScriptInstance::ClearFont},       {"SetSection", &TPrintScriptInstance::SetSection},
      {"SetHorzAlign", &TPrintScriptInstance::SetHorzAlign}, {"AddTabs", &TPrintScriptInstance::AddTabs},
  };
  return methods;
}

// Starts with one default font in slot 0, the slot that ClearFont keeps.
TPrintScriptInstance::TPrintScriptInstance(const THostEnvironment&, TContextInterface&) : fonts_(1) {}

TPrintDocument& TPrintScriptInstance::Doc(const char* method) {
  if (!document_) throw Exception(Who(method) + ": no document (CreateDoc first)");
  return *document_;
}

void TPrintScriptInstance::CreateDoc(TContextInterface&) {
  // Replaces any earlier document, but the font table, section, alignment and tabs carry over.
  document_ = std::make_unique<TPrintDocument>();
  document_->Header.clear();
  document_->Footer.clear();
  line_.clear();
  printing_ = false;
}

void TPrintScriptInstance::DestroyDoc(TContextInterface&) {
  document_.reset();
  line_.clear();
  printing_ = false;
}

void TPrintScriptInstance::BeginPrint(TContextInterface&) {
  Doc("BeginPrint");
  printing_ = true;
}

// Without a document this does nothing, where BeginPrint would throw.
void TPrintScriptInstance::AbortPrint(TContextInterface& context) {
  // What was added is dropped with the print; the document starts afresh.
  if (document_) CreateDoc(context);
}

// The line under construction goes where the section says: the body gets a
// paragraph, the header and footer their one line.
void TPrintScriptInstance::EndLine() {
  // No document check is made here: AddBreak and FinishPrint pass through Doc first, and
  // SetSection checks document_.
  TPrintDocument& doc = *document_;
  if (section_ == scHeader) {
    doc.Header = line_;
  } else if (section_ == scFooter) {
    doc.Footer = line_;
  } else {
    const TPrintFont& font = fonts_[font_];
    // The header and footer keep only the text; body paragraphs also get bold, tabs, alignment,
    // and size 0 for the default font.
    doc.AddParagraph(line_, font.Bold, tabs_, align_, font_ == 0 ? 0 : font.Size);
  }
  line_.clear();
}

void TPrintScriptInstance::FinishPrint(TContextInterface&) {
  Doc("FinishPrint");
  // The pending line is flushed before the printing_ check, so it stays in the document even when
  // FinishPrint throws.
  if (!line_.empty()) EndLine();
  if (!printing_) throw Exception(Who("FinishPrint") + ": BeginPrint first");
  printing_ = false;
  std::unique_ptr<IPrintTarget> printer = MakeScriptPrinter();
  if (!printer) {
    // printing_ is already reset, so the next FinishPrint again needs BeginPrint.
    DebugWarning("PrintService: no printer in -NoForm mode");
    return;
  }
  printer->Print(*document_);
}

void TPrintScriptInstance::AddText(TContextInterface& context) {
  const std::string text = context.PopString();
  Doc("AddText");
  line_ += text;
}

void TPrintScriptInstance::AddWord(TContextInterface& context) {
  const std::string word = context.PopString();
  Doc("AddWord");
  // For example, line "a" plus word "b" gives "a b"; the first word on a line gets no leading
  // space.
  line_ += line_.empty() ? word : " " + word;
}

void TPrintScriptInstance::AddBreak(TContextInterface&) {
  Doc("AddBreak");
  // Even an empty line is flushed: it adds an empty body paragraph, or empties the header or
  // footer.
  EndLine();
}

void TPrintScriptInstance::SetFont(TContextInterface& context) {
  // Only existing slots are accepted; with no fonts created, the only valid index is 0.
  const int64_t index = hostclass::PopRanged(context, Who("SetFont"), "font", 0,
                                             static_cast<int64_t>(fonts_.size()) - 1);
  font_ = static_cast<size_t>(index);
}

// Operands top first: style (bit 0 bold), size in 1/100 mm, name; answers
// the new font's number for SetFont.
void TPrintScriptInstance::CreateFont(TContextInterface& context) {
  // Only bit 0 of style is read; the size is checked to lie between 50 and 5000 before the name is
  // popped.
  const int64_t style = context.PopInteger();
  const int64_t size = hostclass::PopRanged(context, Who("CreateFont"), "font size", 50, 5000);
  TPrintFont font;
  font.Name = context.PopString();
  font.Size = static_cast<int32_t>(size);
  font.Bold = (style & 1) != 0;
  fonts_.push_back(font);
  // The first font created after ClearFont answers 1.
  context.PushInteger(static_cast<int64_t>(fonts_.size() - 1));
}

void TPrintScriptInstance::ClearFont(TContextInterface&) {
  // Numbers handed out earlier lose their fonts, and SetFont now rejects them.
  fonts_.resize(1);
  font_ = 0;
}

void TPrintScriptInstance::SetSection(TContextInterface& context) {
  const int64_t section = hostclass::PopRanged(context, Who("SetSection"), "section", scBody, scFooter);
  // Flushing before the switch puts the pending text into the section it was written for.
  if (document_ && !line_.empty()) EndLine();
  section_ = static_cast<TSection>(section);
}

void TPrintScriptInstance::SetHorzAlign(TContextInterface& context) {
  // Any value from 0 to 2 is cast to TAlign; it applies to body paragraphs flushed later.
  align_ = static_cast<TAlign>(hostclass::PopRanged(context, Who("SetHorzAlign"), "alignment", 0, 2));
}

void TPrintScriptInstance::AddTabs(TContextInterface& context) {
  // The tab count, from 0 to 40, applies to body paragraphs flushed later.
  tabs_ = static_cast<int>(hostclass::PopRanged(context, Who("AddTabs"), "tab count", 0, 40));
}
