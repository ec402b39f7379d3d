// The announcement of the host classes and the conversions they share.
#include <gtest/gtest.h>

#include "app/install/ScriptClassOffers.h"
#include "devices/host/DeviceScriptClass.h"
#include "devices/host/DeviceSubsystems.h"
#include "devices/host/DriveSubsystem.h"
#include "params/host/ParameterSubsystem.h"
#include "runtime/Exception.h"
#include "script/host/HexText.h"
#include "script/host/ScriptSubsystems.h"
#include "talk/host/TalkSubsystems.h"
#include "tests/script/InterpTestKit.h"
#include "units/host/UnitSubsystem.h"

namespace {

struct HexCase {
  const char* text;
  const char* bytesOrError;  // the bytes as escaped text, or "!" and the error
  size_t length;
};

// Each case gives the text for HexToBin and what should come out. Since expected bytes may hold
// NUL, length says how many bytes of bytesOrError to take. For an error, the "!" text is compared
// whole and length is unused.
TEST(HexText, HexToBinTakesEitherCaseAndRefusesBadText) {
  const HexCase cases[] = {
      {"", "", 0},
      {"00FFa5", "\x00\xFF\xA5", 3},
      {"7f80", "\x7F\x80", 2},
      {"ABC", "!HexToBin: length of string must be a multiple of 2", 0},
      {"0G", "!HexToBin: invalid hexadecimal character", 0},
      {" 1", "!HexToBin: invalid hexadecimal character", 0},
      {"-1", "!HexToBin: invalid hexadecimal character", 0},
  };
  for (const HexCase& c : cases) {
    // As a C string, "\x00\xFF\xA5" would end at its first byte, so building it with length 3
    // keeps all three bytes; an error text starts with '!' and is taken up to its terminator.
    const std::string expected = c.bytesOrError[0] == '!' ? std::string(c.bytesOrError)
                                                          : std::string(c.bytesOrError, c.length);
    std::string got;
    // A thrown message is put into the same "!"-prefixed form as the expected errors, so one
    // EXPECT_EQ covers both outcomes.
    try {
      got = HexToBin(c.text);
    } catch (const std::exception& e) {
      got = std::string("!") + e.what();
    }
    EXPECT_EQ(got, expected) << c.text;
  }
  // BinToHex writes two uppercase digits per byte: four bytes give the eight characters
  // "000FF0FF".
  EXPECT_EQ(BinToHex(std::string("\x00\x0F\xF0\xFF", 4)), "000FF0FF");
}

TEST(DeviceScriptClass, BaudRateIsThirtyTwoBitsAndNumeric) {
  // 115200 is above 65535, so it would not survive in a 16-bit value.
  EXPECT_EQ(TDeviceScriptInstance::ParseBaudRate("115200", "x"), 115200u) << "not cut to 16 bits";
  EXPECT_EQ(TDeviceScriptInstance::ParseBaudRate("4294967295", "x"), 4294967295u);
  // Each of these gets the same message, which starts with the name passed as the second argument.
  // They cover a word, empty text, zero, a sign, a trailing space, one past 4294967295, and
  // exponent notation.
  for (const char* bad : {"fast", "", "0", "-9600", "9600 ", "4294967296", "96e2"})
    EXPECT_EQ(RaisedText([&] { TDeviceScriptInstance::ParseBaudRate(bad, "Device.CreateDevice"); }),
              std::string("Device.CreateDevice: invalid baud rate '") + bad + "'")
        << bad;
}

class HostClassAnnouncement : public InterpTest {};

// Every subsystem's host classes, offered as the program offers them.
TScriptClassOffers AllOffers() {
  // Each subsystem is a temporary that only adds its classes to offers; the order of these calls
  // does not decide the announced order, as the next test shows.
  TScriptClassOffers offers;
  TUnitSubsystem().OfferScriptClasses(offers);
  TDriveSubsystem().OfferScriptClasses(offers);
  TTalkServiceSubsystem().OfferScriptClasses(offers);
  TDeviceManagerSubsystem().OfferScriptClasses(offers);
  TCommPortSubsystem().OfferScriptClasses(offers);
  TScriptStorageSubsystem().OfferScriptClasses(offers);
  TParameterSubsystem().OfferScriptClasses(offers);
  TScriptFormSubsystem().OfferScriptClasses(offers);
  return offers;
}

TEST_F(HostClassAnnouncement, OffersAreAnnouncedInTheFixedOrderWhoeverOffersThem) {
  TScriptClassOffers offers = AllOffers();
  // The names come out in the fixed announcement order, not in the order AllOffers called the
  // subsystems.
  EXPECT_EQ(offers.Names(),
            (std::vector<std::string>{"ArchiveManager", "BlockReader", "BlockWriter", "Comm", "Device", "FileDialog",
                                      "Form", "LogFile", "LogMemo", "ParameterService", "StorageObjectManager",
                                      "TalkInterface", "Timer", "UnitService", "DriveService", "EventDispatcher",
                                      "PrintService"}));
  // "comm" collides with the already offered "Comm", so names are matched without regard to case.
  EXPECT_EQ(RaisedText([&] { offers.Offer("comm", nullptr); }), "TScriptClassOffers.Offer: class 'comm' offered twice");
  // A name outside the announcement order is refused, even with a null class.
  EXPECT_EQ(RaisedText([&] { offers.Offer("Gadget", nullptr); }),
            "TScriptClassOffers.Offer: class 'Gadget' has no place in the announcement order");
}

TEST_F(HostClassAnnouncement, AnnouncesEachClassOnceAndScriptsCreateThem) {
  // Only storage is set: no device manager, serial port manager or connection is given, and the
  // errors below depend on that.
  THostEnvironment environment;
  environment.storage = &Storage();
  const TScriptClassOffers offers = AllOffers();
  offers.Announce(environment);
  for (const char* name : {"BlockReader", "BlockWriter", "Comm", "Device", "TalkInterface", "UnitService",
                           "DriveService"})
    EXPECT_TRUE(Storage().IsScriptClassAnnounced(name)) << name;
  // A second Announce fails at the first name in the order, ArchiveManager, because the storage
  // already holds it.
  EXPECT_EQ(RaisedText([&] { offers.Announce(environment); }),
            "TStorageManager.AnnounceScriptClass: class with name 'ArchiveManager' already announced");
  // Without a device manager a class that needs one says so; one that does
  // not is made and answers.
  EXPECT_EQ(Run("'Box1' TalkInterface"), "!TalkInterface.Create: no device manager");
  EXPECT_EQ(Run("Comm"), "!Comm.Create: no serial port manager");
  EXPECT_EQ(Run("/d Device def 'DeviceName' d.GetDeviceVar"), "!Device not assigend");
  EXPECT_EQ(Run("/d Device def 'x' d.AssignDevice"), "!Device.AssignDevice: no device manager");
  EXPECT_EQ(Run("/u UnitService def 0 'SI' u.GetOffset"), "!UnitService.GetOffset: not connected");
  // Unconnected, GetSize and SetOffset still work: SetOffset takes the 1 and the size GetSize
  // pushed, so only the 2 is left.
  EXPECT_EQ(Run("/u UnitService def 1 u.GetSize u.SetOffset 2"), "2");
  EXPECT_EQ(Run("/d DriveService def d.PortCount"), "!DriveService.PortCount: not connected");
  EXPECT_EQ(Run("/p ParameterService def 'x' p.GetIntValue"), "!ParameterService.GetIntValue: not connected");
}

}  // namespace
