#pragma once
// Painting laid-out documents with Qt: on a printer chosen in the print
// dialog, or into a PDF file. Text is measured on the device it goes to, so
// the layout fits what is printed; page units are 1/100 mm throughout.
#include <QPrinter>
#include <QWidget>
#include <memory>
#include <string>

#include "app/print/PrintDocument.h"

class TQtPdfTarget final : public IPrintTarget {
 public:
  explicit TQtPdfTarget(std::string path) : path_(std::move(path)) {}
  // Written under a temporary name and renamed, so a failed print leaves
  // no half file.
  void Print(const TPrintDocument& document) override;

 private:
  std::string path_;
};

class TQtPrinterTarget final : public IPrintTarget {
 public:
  explicit TQtPrinterTarget(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
  void Print(const TPrintDocument& document) override;

 private:
  std::unique_ptr<QPrinter> printer_;
};

// The print dialog; nullptr when cancelled.
std::unique_ptr<IPrintTarget> ChoosePrinter(QWidget* parent);

// Scripts print on the default printer, without a dialog.
void InstallQtScriptPrinter();
void RemoveQtScriptPrinter();
