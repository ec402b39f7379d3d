/*
 * Bundles one pattern object per drive-protocol command, all bound to the same connection. Clients
 * send a command through a named member rather than by its byte code. Every member gets its
 * command byte in the constructor's initializer list. The three instance patterns share command
 * 137 and differ only in the third argument: 6, 9 or 8.
 */
#pragma once
// The pattern instances of the drive protocol for one connection, with
// their command bytes: what the basic talk service offers every client.
#include "talk/TalkPatterns.h"

struct TBasicTalkPatterns {
  // Members are initialized in declaration order, which this list follows. WriteBlock and
  // WriteFlashBlock share one connection, which lets callers check online state through either.
  explicit TBasicTalkPatterns(TTalkConnection& connection)
      : Login(connection, 0x01),
        Logout(connection, 0x02),
        Status(connection, 0x03),
        ReadWord(connection, 0x10),
        WriteWord(connection, 0x11),
        WriteFlashWord(connection, 0x12),
        SetBit(connection, 0x13),
        StartProgram(connection, 0x20),
        StopProgram(connection, 0x21),
        ResetDevice(connection, 0x22),
        EraseFlash(connection, 0x23),
        FindInfo(connection, 0x25),
        ReadBlock(connection, 0x30),
        WriteBlock(connection, 0x31),
        WriteFlashBlock(connection, 0x32),
        CopyBlock(connection, 0x33),
        ReadString(connection, 0x34),
        WriteString(connection, 0x35),
        ClearInstancePar(connection, kInstanceCommand, 6),
        ClearInstanceAll(connection, kInstanceCommand, 9),
        SetInstanceDefPar(connection, kInstanceCommand, 8) {}

  // Because this is static constexpr, the initializer list can use it even though it is declared
  // after the constructor.
  static constexpr uint8_t kInstanceCommand = 137;

  TLoginPattern Login;
  TSimplePattern Logout;
  TGetStatusPattern Status;
  TGetWordPattern ReadWord;
  TSetWordPattern WriteWord;
  TSetWordPattern WriteFlashWord;
  TSetBitPattern SetBit;
  TAddrActionPattern StartProgram;
  TSimplePattern StopProgram;
  TSimplePattern ResetDevice;
  TAddrActionPattern EraseFlash;
  TFindInfoPattern FindInfo;
  TGetBlockPattern ReadBlock;
  TSetBlockPattern WriteBlock;
  TSetBlockPattern WriteFlashBlock;
  TCopyBlockPattern CopyBlock;
  TGetStringPattern ReadString;
  TSetStringPattern WriteString;
  TInstancePattern ClearInstancePar;
  TInstancePattern ClearInstanceAll;
  TInstancePattern SetInstanceDefPar;
};
