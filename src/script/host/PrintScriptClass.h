#pragma once
// "PrintService": a script's simple printed document. Text goes into the
// current line of the chosen section (the body, or the header or footer
// line of every page) in the chosen font, alignment and indentation; a
// break ends the line. FinishPrint lays the document out and prints it on
// the program's printer, without a dialog (a script step may not open one);
// without windows it is built but not printed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/print/PrintDocument.h"
#include "script/host/HostClassBase.h"

class TPrintScriptInstance {
 public:
  static constexpr const char* kScriptName = "PrintService";
  using TMethodEntry = THostClassOf<TPrintScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();
  enum TSection : int64_t { scBody = 0, scHeader = 1, scFooter = 2 };

  TPrintScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void CreateDoc(TContextInterface& context);
  void DestroyDoc(TContextInterface& context);
  void BeginPrint(TContextInterface& context);
  void AbortPrint(TContextInterface& context);
  void FinishPrint(TContextInterface& context);
  void AddText(TContextInterface& context);
  void AddWord(TContextInterface& context);
  void AddBreak(TContextInterface& context);
  void SetFont(TContextInterface& context);
  void CreateFont(TContextInterface& context);
  void ClearFont(TContextInterface& context);
  void SetSection(TContextInterface& context);
  void SetHorzAlign(TContextInterface& context);
  void AddTabs(TContextInterface& context);

  // The document as FinishPrint would print it (tests; nullptr before CreateDoc).
  const TPrintDocument* Document() const { return document_.get(); }

 private:
  TPrintDocument& Doc(const char* method);
  void EndLine();

  std::unique_ptr<TPrintDocument> document_;
  std::vector<TPrintFont> fonts_;  // index 0: the document's own
  size_t font_ = 0;
  TSection section_ = scBody;
  TAlign align_ = TAlign::Left;
  int tabs_ = 0;
  std::string line_;
  bool printing_ = false;
};

using TPrintScriptClass = THostClassOf<TPrintScriptInstance>;
