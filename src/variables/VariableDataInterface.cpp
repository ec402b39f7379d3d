/*
 * Saves and restores the variable service's saved sections as items of a saved configuration.
 * ItemCount and FillItem list the sections that are neither unsaved nor deleted, one item per
 * section. Execute sends get and set operations to GetItemData and SetItemData. Getting builds an
 * "Items" array holding each live variable's record plus its name. Setting takes two calls: the
 * first asks the program's client pool for a turn at the service provider and parks the control,
 * and the second, after the turn continues it, restores the section under the variable lock and
 * releases the client; waiting_ and client_ carry that state between the calls.
 */
#include "variables/VariableDataInterface.h"

#include <exception>
#include <stdexcept>

#include "app/log/DebugLog.h"
#include "devices/ExecuteControl.h"
#include "devices/ServiceClientPool.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "variables/DirItem.h"
#include "variables/VarItem.h"
#include "variables/VariableService.h"

namespace {

// The saved sections, in section order.
std::vector<TDirItem*> Saved(const TVariableService& service) {
  // The list is rebuilt on every call, so ItemCount and FillItem agree only while no section is
  // created, deleted or reflagged between them.
  std::vector<TDirItem*> saved;
  for (int i = 0; i < service.DirCount(); ++i)
    if (TDirItem& dir = service.GetDirItem(i); !dir.Has(dirflags::kNotSaved) && !dir.Has(dirflags::kDeleted))
      saved.push_back(&dir);
  return saved;
}

// Records of Bool16 and String variables from older files carry no type.
std::string TypeOf(const TSLNamedCollection& record) {
  // A record with "MaxSize" but no "VarType" is taken as String; any other untyped record is taken
  // as Bool16.
  if (record.NameExists("VarType")) return record.GetStringWithName("VarType");
  return record.NameExists("MaxSize") ? "String" : "Bool16";
}

}  // namespace

TVariableDataInterface::TVariableDataInterface(TVariableService& service)
    : TTypedDataInterface(kTypeName, kItemVersion, kTypeName), service_(service) {}

int TVariableDataInterface::ItemCount() { return static_cast<int>(Saved(service_).size()); }

void TVariableDataInterface::FillItem(int index, TDataItem& item) {
  const std::vector<TDirItem*> saved = Saved(service_);
  // With three saved sections, index 3 or -1 throws out_of_range.
  if (index < 0 || static_cast<size_t>(index) >= saved.size()) throw std::out_of_range("index out of bounds");
  Describe(item, saved[static_cast<size_t>(index)]->Name());
}

void TVariableDataInterface::Execute(TExecuteControl& control) {
  // Cleared for every operation; only the first SetItemData call sets it back to true, to keep the
  // control waiting.
  control.KeepExecuting = false;
  switch (control.Operation) {
    case doGetItemData:
      GetItemData(*static_cast<TDataItem*>(control.Item));
      return;
    case doSetItemData:
      SetItemData(control, *static_cast<TDataItem*>(control.Item));
      return;
    default:
      return;
  }
}

void TVariableDataInterface::GetItemData(TDataItem& item) {
  TDirItem* dir = service_.FindDir(item.GetName());
  // The array is attached before the lookup, so an item naming an unknown section still gets an
  // empty "Items".
  auto* items = new TSLArray(false);
  item.Dict()->SetObjWithName("Items", items);
  if (dir == nullptr) return;
  for (int i = 0; i < dir->VarCount(); ++i) {
    const TVarItem& var = dir->GetVarItem(i);
    // Deleted variables are left out of the saved item.
    if (var.Has(varflags::kDeleted)) continue;
    TSLRef<TSLDictionary> record = var.SaveToRecord();
    record->SetStringWithName("Name", var.Name());
    items->InsObjAtIndex(items->GetCount(), record.get());
  }
}

void TVariableDataInterface::SetItemData(TExecuteControl& control, TDataItem& item) {
  // This is the second call for this control, made after the pool's callback continued it.
  if (waiting_ == &control) {
    // The turn came and continued the control: restore, then end the turn.
    waiting_ = nullptr;
    try {
      Restore(item);
    } catch (const std::exception& e) {
      DebugError(std::string(ClassName()) + ": " + item.GetName() + ": " + e.what());
    }
    // client_ is cleared before the release, so a later callback cannot see a stale client.
    if (TServiceClient* client = std::exchange(client_, nullptr)) client->Release();
    return;
  }
  TServiceClientPool* pool = ProgramServiceClientPool();
  if (pool == nullptr) {
    DebugError(std::string(ClassName()) + ": no service client pool");
    return;
  }
  control.Log("Set Variable Data " + item.GetName());
  // waiting_ is set before the client is requested, so the pool's callback finds the control it
  // has to continue.
  waiting_ = &control;
  control.KeepExecuting = true;
  control.Wait(this);
  client_ = &pool->RequestClient(service_.Provider(), [this](TServiceClient& client) {
    if (waiting_ == nullptr) {
      // No restore waits for this turn (it was given up).
      client_ = nullptr;
      client.Release();
      return;
    }
    // Then the parked control is continued, which calls SetItemData again and takes the restore
    // branch.
    client.Wait(kMxInfinite);
    waiting_->Continue(this);
  });
}

void TVariableDataInterface::Restore(TDataItem& item) {
  const std::string name = item.GetName();
  // The whole restore runs under one lock, so the service's views see it as a single update.
  TVariableLock lock(service_);
  TDirItem* dir = service_.FindDir(name);
  // The old variables are marked deleted first, so any variable the item does not name stays
  // deleted.
  if (dir != nullptr)
    dir->MarkAllDeleted();
  else
    dir = &service_.CreateDir(name);
  auto* items = dynamic_cast<TSLArray*>(item.Dict()->GetObjWithName("Items"));
  // Thrown out of the lock's scope and logged by SetItemData; no record is restored.
  if (items == nullptr) throw Exception("\"Items\" is not an array");
  for (int i = 0; i < items->GetCount(); ++i) {
    // A broken record is told and left out; the rest is restored.
    auto* record = dynamic_cast<TSLDictionary*>(items->GetObjAtIndex(i));
    if (record == nullptr) {
      service_.ReportError(name + ": item " + std::to_string(i) + " is not a dictionary");
      continue;
    }
    TVarItem* var = nullptr;
    try {
      var = &dir->CreateVar(record->GetStringWithName("Name"), TypeOf(*record), true);
      var->LoadFromRecord(*record);
    } catch (const std::exception& e) {
      service_.ReportError(name + ": item " + std::to_string(i) + ": " + e.what());
      // A variable that was created but failed to load is marked deleted rather than kept half
      // loaded.
      if (var != nullptr) var->MarkDeleted();
    }
  }
}
