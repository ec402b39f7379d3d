/*
 * Connects the storage layer to the clipboard. The plugin answers only for the one object name,
 * and only while the clipboard holds the private format. Each object it hands out turns clipboard
 * text into objects and back through the storage manager, reading lazily on its first GetData
 * unless SetData came first.
 */
#include "script/ClipboardStorage.h"

#include "runtime/Exception.h"
#include "script/StorageManager.h"

void TSLClipboardStorageObject::SetFormat(TStorageFormat format) {
  if (format != sfASCII)
    throw Exception(std::string(ClassName()) + ".SetFormat: format sfEASCII is currently not supported");
}

TSLObject* TSLClipboardStorageObject::GetData() {
  if (!hasData_) Read();
  return data_.get();
}

void TSLClipboardStorageObject::SetData(TSLObject* data) {
  data_.reset(data);
  hasData_ = true;
}

void TSLClipboardStorageObject::Read() {
  auto text = clipboard_.Get(TClipboardStoragePlugin::kFormatName);
  if (!text) throw Exception(std::string(ClassName()) + ".Read: clipboard is empty");
  // The terminator is not part of the text; inner zero bytes are (strings
  // may hold them).
  if (!text->empty() && text->back() == '\0') text->pop_back();
  // The bracket wrapping makes every object in the text an entry of one array; for example, the
  // text "1 2" is decoded as "[A 1 2]".
  data_.reset(manager_.TextToObject("[A " + *text + "]"));
  hasData_ = true;
}

void TSLClipboardStorageObject::Write() {
  std::string text = manager_.ObjectToText(data_.get());
  // The zero byte ends the text on the clipboard; Read removes exactly one trailing zero byte
  // again.
  text.push_back('\0');
  clipboard_.Set(TClipboardStoragePlugin::kFormatName, std::move(text));
}

bool TClipboardStoragePlugin::ObjectExists(std::string_view name) {
  return name == kObjectName && clipboard_.Has(kFormatName);
}

TSLRef<TSLStorageObject> TClipboardStoragePlugin::GetObject(std::string_view name, TStorageAccess, bool) {
  if (!ObjectExists(name))
    throw Exception(std::string(ClassName()) + " error: no object named " + std::string(name) + " found");
  return TSLRef<TSLStorageObject>(new TSLClipboardStorageObject(false, manager_, clipboard_));
}

TSLRef<TSLStorageObject> TClipboardStoragePlugin::CreateObject(std::string_view name) {
  if (!CanCreate(name))
    throw Exception(std::string(ClassName()) + ".CreateObject: can not create object with name '" +
                    std::string(name) + "'");
  TSLRef<TSLStorageObject> object(new TSLClipboardStorageObject(false, manager_, clipboard_));
  // Marking the data as set keeps GetData from reading the clipboard, so a created object starts
  // empty even when the clipboard has content.
  object->SetData(nullptr);
  return object;
}
