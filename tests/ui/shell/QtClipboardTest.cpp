// "clipboard://" objects through the system clipboard: what one storage
// manager copies, another (as another instance of the program would) pastes,
// and the clipboard offers no plain text of it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "runtime/Exception.h"
#include "script/ClipboardStorage.h"
#include "script/ObjectText.h"
#include "script/StorageManager.h"
#include "tests/ui/QtApp.h"
#include "ui/shell/QtClipboard.h"

namespace {

TEST(QtClipboard, ObjectsTravelUnderThePrivateFormatOnly) {
  TestApp();
  TQtClipboard clipboard;
  TStorageManager copying("/tmp/"), pasting("/tmp/");
  copying.RegisterPlugin(std::make_unique<TClipboardStoragePlugin>(copying, clipboard), false);
  pasting.RegisterPlugin(std::make_unique<TClipboardStoragePlugin>(pasting, clipboard), false);

  TSLObjectText text;
  {
    TSLRef<TSLStorageObject> out = copying.CreateObject("clipboard://cb.data");
    out->SetData(text.TextToObject("[D /Axis 2 /Name 'Ramp' ]"));
    out->Write();
  }
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
  TSLRef<TSLStorageObject> in = pasting.GetObject("clipboard://cb.data");
  in->Read();
  EXPECT_EQ(text.ObjectToText(in->GetData()), "[A [D /Axis 2 /Name 'Ramp' ] ] ") << "what was on it, in an array";

  QGuiApplication::clipboard()->setText("something else");
  EXPECT_FALSE(clipboard.Has(TClipboardStoragePlugin::kFormatName));
  EXPECT_THROW(pasting.GetObject("clipboard://cb.data")->Read(), Exception);
}

}  // namespace
