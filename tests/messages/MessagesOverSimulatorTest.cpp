// The messages service in the program, logged in to the simulated drive of
// the shipped data: "MsgReader.sct" reads the drive's ring, the service
// decodes it with the modules' message sources, and the view's logic lists
// it. Times are checked against the ring's own bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "devices/Device.h"
#include "devices/modules/StatusService.h"
#include "messages/MessagesService.h"
#include "messages/MessagesViewModel.h"
#include "talk/PortMap.h"
#include "tests/app/MainFormFixture.h"
#include "tests/drivesim/SimulatorProcess.h"

namespace {

// One record of the simulated drive's ring, from its memory.
struct RingRecord {
  // Four little-endian 16-bit words from the start of a 16-byte slot of the ring.
  uint32_t id, value, timeLow, timeHigh;
};

class MessagesProgram : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    // The simulator has to be up before COM1 is mapped to its link, so the program's talk service
    // reaches it.
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    TPortMap::Program().Set("COM1", sim.Link());
    const std::filesystem::path data(DV_PROGRAM_DATA_DIR);
    // The messages archive and the parameter trees are copied from the shipped data into the
    // test's directory.
    std::filesystem::copy_file(data / "Archives/Messages.sla", dir / "Archives/Messages.sla");
    std::filesystem::copy(data / "ParTrees", dir / "ParTrees");
    const std::string services[] = {"Talk", "Module", "Status", "Unit", "Messages"};
    std::string list, profiles;
    // Each of the five services gets a list entry and a visible profile; for example, "Talk" gives
    // an entry named 'TalkService' with the profile 'ServiceProfiles\Talk'.
    for (const std::string& s : services) {
      list += "[D /Name '" + s + "Service' /Profile 'ServiceProfiles\\" + s + "' ] ";
      profiles += "/" + s + " [D /Name '" + s + "Service' /Caption '" + s + "' /Visible #1 ] ";
    }
    UseDriveProfile(list, profiles);
  }

  TMessagesService& Messages() {
    return dynamic_cast<TMessagesService&>(form->DeviceManager().GetDevice("Box1").GetService("MessagesService"));
  }
  bool Started() {
    // HasDevice comes first, so GetDevice is never asked for Box1 before it exists.
    return form->DeviceManager().HasDevice("Box1") && form->DeviceManager().GetDevice("Box1").State() == dsStarted;
  }
  // Starts a read; done once it has ended.
  std::function<bool()> Read() {
    // The flag is shared, so copies of the returned function share one state. The first call
    // starts the read and answers false; later calls are done once ReadState is back to 0.
    auto started = std::make_shared<bool>(false);
    return [this, started] {
      if (!*started) {
        *started = true;
        Messages().ReadMessages();
        return false;
      }
      return Messages().ReadState() == 0;
    };
  }
  // Logs in, then runs each step until it answers true, then closes.
  void Scenario(std::vector<std::function<bool()>> steps, int timeoutMs = 30000) {
    Create({"-NoAuto"});
    size_t next = 0;
    // Until Box1 is started, the poll reschedules itself. Then it runs as many steps as answer
    // true in one pass and waits again at the first that doesn't. After the last step, it
    // unregisters the windows one by one until none is left.
    std::function<void()> poll = [&] {
      if (!Started()) return LookAgain(poll);
      while (next < steps.size() && steps[next]()) ++next;
      if (next < steps.size()) return LookAgain(poll);
      while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
    };
    // The poll is deferred onto the program's own loop, and Run is expected to end with 0 within
    // timeoutMs.
    EXPECT_EQ(Run(timeoutMs, [&] { form->DeferAction(poll); }), 0);
    // On a timeout, next names the step that never answered true.
    EXPECT_EQ(next, steps.size()) << "stopped at step " << next;
  }
  // Done once ms have passed.
  static std::function<bool()> Later(int ms) {
    // A default time point means not yet started. The deadline is set at the first call, not when
    // Later is built, so earlier steps don't use up the wait.
    auto until = std::make_shared<std::chrono::steady_clock::time_point>();
    return [until, ms] {
      if (*until == std::chrono::steady_clock::time_point{})
        *until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      return std::chrono::steady_clock::now() >= *until;
    };
  }
  static std::function<bool()> Do(std::function<void()> work) {
    // Runs its work once per call and is always done, so it never holds the scenario up.
    return [work] {
      work();
      return true;
    };
  }
  // The ring's records oldest first, read from the drive's memory.
  std::vector<RingRecord> Ring() {
    // The ring is 1024 bytes at 0x6000 in 16-byte slots, 64 records. A slot whose first word is 0
    // is taken as empty and skipped, and the rest are kept in memory order.
    const simtest::Bytes bytes = sim.Peek(0x6000, 1024);
    std::vector<RingRecord> records;
    auto word = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16)
      if (word(at) != 0) records.push_back({word(at), word(at + 2), word(at + 4), word(at + 6)});
    return records;
  }
  static std::string TimeOf(const RingRecord& r, uint64_t epoch = 0) {
    // The same arithmetic as FormatMessageTime: 45296789 ms gives "000012:34:56.789", and the
    // epoch adds multiples of 2^32 ms.
    const uint64_t ms = r.timeLow + (uint64_t{r.timeHigh} << 16) + (epoch << 32);
    char text[40];
    std::snprintf(text, sizeof text, "%06llu:%02u:%02u.%03u", static_cast<unsigned long long>(ms / 3600000),
                  static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                  static_cast<unsigned>(ms % 1000));
    return text;
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> rows;
    for (int i = 0; i < Messages().MessageCount(); ++i) {
      const TMessage& m = Messages().MessageAt(i);
      // Rows in the decoder test's form (time, source and text), in the service's order.
      rows.push_back(m.Time + " | " + m.Source + " | " + m.Text);
    }
    return rows;
  }

  simtest::SimulatorProcess sim{{"--image", std::string(DV_PROGRAM_DATA_DIR) + "/drivesim.img"}};
};

TEST_F(MessagesProgram, ReadsTheDrivesMessagesNewestFirstAndOnlyOnce) {
  std::vector<std::string> first, second, third;
  std::vector<RingRecord> ring;
  Scenario({
      Do([&] {
        ASSERT_EQ(sim.Control("msg 16 21 7 0 0 0"), "OK");  // Overcurrent, Undervoltage, Following error 7
        ASSERT_EQ(sim.Control("msg 32 2 5"), "OK");
        ASSERT_EQ(sim.Control("msg 5 291 291 1"), "OK");
        ASSERT_EQ(sim.Control("msg 200 1"), "OK");  // no source decodes it
      }),
      Read(),
      Do([&] {
        first = Listed();
        ring = Ring();
        auto& status = dynamic_cast<TStatusService&>(form->DeviceManager().GetDevice("Box1").GetService("StatusService"));
        // Starting the program makes the drive add a record; the next step waits until the ring
        // holds more than before.
        status.StartProgram();
      }),
      [&] { return Ring().size() > ring.size(); },
      Do([&] {
        // Stopping adds one more, awaited by the ring growing past ring.size() + 1.
        dynamic_cast<TStatusService&>(form->DeviceManager().GetDevice("Box1").GetService("StatusService")).StopProgram();
      }),
      [&] { return Ring().size() > ring.size() + 1; },
      Read(),
      Do([&] {
        second = Listed();
        // The ring is taken after the second read, so ring[5] and ring[6] exist for the start and
        // stop checks.
        ring = Ring();
      }),
      Read(),
      Do([&] { third = Listed(); }),
  });
  ASSERT_GE(ring.size(), 7u);
  // Oldest first in the ring: power on, the four of the control socket, start, stop.
  EXPECT_EQ(first, (std::vector<std::string>{
                       TimeOf(ring[3]) + " | Parameters | Parameter written, UPID $0123",
                       TimeOf(ring[2]) + " | I/O | Output short circuit, channel 5",
                       TimeOf(ring[1]) + " | Axis fault | Overcurrent, Undervoltage, Following error 7",
                       TimeOf(ring[0]) + " | System | Power on",
                   }));
  // Six rows: the four of the first read plus start and stop. The ID 200 record at ring[4] is
  // still left out.
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[4], TimeOf(ring[6]) + " | Program | Program stopped");
  EXPECT_EQ(second[5], TimeOf(ring[5]) + " | Program | Program started");
  // The third read finds the same ring and adds nothing.
  EXPECT_EQ(third, second);  // nothing new on the drive, nothing added
}

TEST_F(MessagesProgram, RecordsOverwrittenDuringTheReadAreLeftOut) {
  std::vector<std::string> listed;
  Scenario({
      Do([&] {
        ASSERT_EQ(sim.Control("msg-clear"), "OK");
        // 64 records fill the ring. The two written during the read overwrite channels 0 and 1, so
        // 62 remain, newest channel 63 first.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(sim.Control("msg 32 1 " + std::to_string(i)), "OK");
        ASSERT_EQ(sim.Control("msg-during-read 2"), "OK");
      }),
      Read(),
      Do([&] { listed = Listed(); }),
  });
  ASSERT_EQ(listed.size(), 62u);
  EXPECT_NE(listed.front().find("Input changed, channel 63"), std::string::npos) << listed.front();
  EXPECT_NE(listed.back().find("Input changed, channel 2"), std::string::npos) << listed.back();
}

TEST_F(MessagesProgram, TheEpochStepSeparatesOlderTimes) {
  std::vector<std::string> listed;
  Scenario({
      Do([&] {
        // After the epoch step, the new message's time carries 2^32 ms (hours "001193"), the Clock
        // record marks the step, and the record from before it keeps epoch 0.
        ASSERT_EQ(sim.Control("epoch-step"), "OK");
        ASSERT_EQ(sim.Control("msg 17 2"), "OK");
      }),
      Read(),
      Do([&] { listed = Listed(); }),
  });
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].substr(0, 7), "001193:");
  EXPECT_NE(listed[0].find("Axis warning | Speed limit"), std::string::npos);
  EXPECT_NE(listed[1].find("Clock | Time base advanced"), std::string::npos);
  EXPECT_EQ(listed[2].substr(0, 7), "000000:");
}

TEST_F(MessagesProgram, BrokenReadsEndQuietlyAndKeepWhatWasRead) {
  int kept = 0, updates = 0;
  std::unique_ptr<TMessagesViewModel> view;
  Scenario({
      Read(),
      Do([&] {
        // kept is the count after a good first read. The view is made now so that it counts each
        // later read's update.
        kept = Messages().MessageCount();
        view = std::make_unique<TMessagesViewModel>(Messages());
        view->OnChanged = [&] { ++updates; };
        ASSERT_EQ(sim.Control("msg 16 1"), "OK");
        // A record size of 0 breaks the next read.
        ASSERT_EQ(sim.Control("msg-size 0"), "OK");
      }),
      Read(),
      // Records so large that the ring holds fewer than the drive counts.
      Do([&] { ASSERT_EQ(sim.Control("msg-size 200"), "OK"); }),
      Read(),
      Do([&] {
        ASSERT_EQ(sim.Control("msg-size 16"), "OK");
        ASSERT_EQ(sim.Control("fail 0x30 4 1"), "OK");  // the script's block read fails
      }),
      Read(),
      Do([&] { ASSERT_EQ(sim.Control("fail 0x04 2 1"), "OK"); }),  // the first query is refused
      Read(),
      Do([&] {
        Messages().ReadMessages();
        Messages().ReadMessages();  // asked again during the read: nothing more
      }),
      // The view hears of the read's end at the provider's next broadcast.
      [&] { return Messages().ReadState() == 0 && view->Rows().size() == static_cast<size_t>(Messages().MessageCount()); },
  });
  EXPECT_GE(kept, 1);
  // One more than kept: the ID 16 record written after the first read, added once.
  EXPECT_EQ(Messages().MessageCount(), kept + 1);
  ASSERT_TRUE(view);
  // Every broken read still ended its update, so the view refreshed each time.
  EXPECT_GE(updates, 5);
  EXPECT_EQ(view->Rows().size(), static_cast<size_t>(kept + 1));
  // Zero means each update the provider began was also ended.
  EXPECT_EQ(Messages().Provider().UpdateCount(), 0);
}

TEST_F(MessagesProgram, ViewSortsByTheClickedColumnAndReversesOnTheSecondClick) {
  std::unique_ptr<TMessagesViewModel> view;
  std::vector<std::string> sources, reversed, byTime;
  Scenario({
      Do([&] { ASSERT_EQ(sim.Control("msg 32 1 1"), "OK"); }),
      Later(5),  // so that the second one gets a later time
      Do([&] {
        ASSERT_EQ(sim.Control("msg 16 2"), "OK");
        view = std::make_unique<TMessagesViewModel>(Messages());
        // The view's own ReadMessages starts the read; the next step waits for three rows, the
        // drive's earlier record and the two written here.
        view->ReadMessages();
      }),
      [&] { return Messages().ReadState() == 0 && view->Rows().size() == 3; },
      Do([&] {
        // The first click on Source sorts by name ascending and the second reverses it. Time then
        // orders oldest first, which for these three rows is System, I/O, Axis fault.
        view->ClickColumn(TMessagesViewModel::mcSource);
        for (const TMessage& m : view->Rows()) sources.push_back(m.Source);
        view->ClickColumn(TMessagesViewModel::mcSource);
        for (const TMessage& m : view->Rows()) reversed.push_back(m.Source);
        view->ClickColumn(TMessagesViewModel::mcTime);
        for (const TMessage& m : view->Rows()) byTime.push_back(m.Source);
        // The last step waits for the cleared rows before the scenario closes.
        view->ClearMessages();
      }),
      [&] { return view->Rows().empty(); },
  });
  EXPECT_EQ(sources, (std::vector<std::string>{"Axis fault", "I/O", "System"}));
  EXPECT_EQ(reversed, (std::vector<std::string>{"System", "I/O", "Axis fault"}));
  EXPECT_EQ(byTime, (std::vector<std::string>{"System", "I/O", "Axis fault"}));
}

}  // namespace
