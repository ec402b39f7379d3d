/*
 * Registers the built-in script classes with the storage manager. Each class object is built from
 * the same environment, handed over by unique_ptr, and announced by name with flags 1.
 */
#include "script/host/HostClasses.h"

#include <memory>

#include "runtime/Exception.h"
#include "script/StorageManager.h"
#include "script/host/ArchiveManagerScriptClass.h"
#include "script/host/BlockReaderScriptClass.h"
#include "script/host/BlockWriterScriptClass.h"
#include "script/host/CommScriptClass.h"
#include "script/host/DeviceScriptClass.h"
#include "script/host/HostWait.h"
#include "script/host/LogFileScriptClass.h"
#include "script/host/LogMemoScriptClass.h"
#include "script/host/StorageObjectManagerScriptClass.h"
#include "script/host/TalkScriptClass.h"
#include "script/host/TimerScriptClass.h"
#include "script/host/UnitScriptClass.h"

void AnnounceHostClasses(const THostEnvironment& environment) {
  // The storage manager is the one required field, so this check comes before anything else.
  if (environment.storage == nullptr) throw Exception("AnnounceHostClasses: no storage manager");
  TStorageManager& storage = *environment.storage;
  // This is installed before any class is announced. Host waits use it to check whether a waiting
  // script's task still holds its context. An empty lookup makes waits hold their contexts until
  // they end.
  THostWait::SetTaskManagerLookup(environment.scriptTasks);
  // The start-up order: "ArchiveManager", "BlockReader", "BlockWriter",
  // "Comm", "Device", "FileDialog", "Form", "LogFile", "LogMemo",
  // "ParameterService", "StorageObjectManager", "TalkInterface", "Timer",
  // "UnitService", "DriveService", "EventDispatcher", "PrintService".
  storage.AnnounceScriptClass("ArchiveManager", std::make_unique<TArchiveManagerScriptClass>(environment), 1);
  // If an announcement raises, for example on a name announced already, the names after it are not
  // announced.
  storage.AnnounceScriptClass("BlockReader", std::make_unique<TTalkBlkRdScriptClass>(environment), 1);
  storage.AnnounceScriptClass("BlockWriter", std::make_unique<TTalkBlkWrScriptClass>(environment), 1);
  storage.AnnounceScriptClass("Comm", std::make_unique<TCommScriptClass>(environment), 1);
  storage.AnnounceScriptClass("Device", std::make_unique<TDeviceScriptClass>(environment), 1);
  storage.AnnounceScriptClass("LogFile", std::make_unique<TLogFileScriptClass>(environment), 1);
  storage.AnnounceScriptClass("LogMemo", std::make_unique<TLogMemoScriptClass>(environment), 1);
  storage.AnnounceScriptClass("StorageObjectManager",
                              std::make_unique<TStorageObjectManagerScriptClass>(environment), 1);
  storage.AnnounceScriptClass("TalkInterface", std::make_unique<TTalkScriptClass>(environment), 1);
  storage.AnnounceScriptClass("Timer", std::make_unique<TTimerScriptClass>(environment), 1);
  storage.AnnounceScriptClass("UnitService", std::make_unique<TUnitScriptClass>(environment), 1);
}
