// The settings dialog without its window: the timing fields with their
// messages and recomputing, the sources chosen by section and variable,
// the trigger condition, events and level, the axes, and OK.
#include <gtest/gtest.h>

#include "scope/OsciSetViewModel.h"
#include "scope/TriggerEvents.h"
#include "units/UnitManager.h"

namespace {

using Model = TOsciSetViewModel;

// Builds a variable as a section lists it. Types 3 and 4 take four bytes and every other type two.
// The scale defaults to 1, so only "Flat" below has a scale of 0.
TVarSource Var(const std::string& dir, const std::string& name, uint8_t type, uint32_t address, double scale = 1.0,
               double offset = 0.0, const std::string& unit = "", uint8_t bit = 0) {
  TVarSource var;
  var.DirName = dir;
  var.VarName = name;
  var.VarType = type;
  var.VarRamAddr = address;
  var.VarScale = scale;
  var.VarOffset = offset;
  var.VarUnit = unit;
  var.BitValue = bit;
  var.VarSize = type == 3 || type == 4 ? 4 : 2;
  return var;
}

// A drive with a 1 µs base period, 8192 samples, two of its four channel
// groups and both triggers; sections with a variable of each kind.
class SettingsDialog : public ::testing::Test {
 protected:
  // Units are factors from seconds: 1 s shows as 1e3 ms or 1e6 us. With a 1 µs base period and 100
  // samples, 0.99 ms is 99 intervals of 10 µs, which is a divider of 10. The X division of 0.01 s
  // shows as 10 in ms.
  SettingsDialog() {
    time.AddDisplayUnit({"s", 0, 1, "SI"});
    time.AddDisplayUnit({"ms", 0, 1e3, "Metric"});
    time.AddDisplayUnit({"us", 0, 1e6, "Metric"});
    general.IncrTime = 1e-6;
    general.MaxSamples = 8192;
    general.NrOfSamples = 100;
    general.RecTime = 0.99e-3;
    // There are only two groups, so channel index 2 and above lie outside the drive and are
    // refused later. Both triggers exist, so every condition is allowed.
    general.Channels.resize(2);
    for (TChannelSettings& channel : general.Channels) channel.Enabled = true;
    general.Triggers.resize(2);
    display.AxisX.DispUnit = "ms";
    display.AxisX.DivWidth = 0.01;
    // Monitor holds one variable per case the tests need: Big is a UInt32, Flags a Bool16 on bit
    // 3, and Flat has a scale of 0. User repeats the name ActSpeed at another address and unit,
    // and Other lacks that name.
    sections = {{"Monitor",
                 {Var("Monitor", "ActTick", 2, 0x100), Var("Monitor", "ActSpeed", 1, 0x102, 0.5, 10, "rpm"),
                  Var("Monitor", "Flags", 7, 0x104, 1, 0, "", 3), Var("Monitor", "Position", 3, 0x108),
                  Var("Monitor", "Big", 4, 0x10C), Var("Monitor", "Flat", 2, 0x110, 0.0)}},
                {"User", {Var("User", "ActSpeed", 1, 0x300, 2, 0, "mm")}},
                {"Other", {Var("Other", "Count", 2, 0x400)}}};
  }
  // Each call builds a new model from the fixture's settings as they stand now, so a test changes
  // general or display before opening. Messages are appended to errors, which only the tests
  // clear.
  std::unique_ptr<Model> Open(uint8_t pages = kRecordingPages | kDisplayPages) {
    auto model = std::make_unique<Model>(general, display, pages, sections, &time);
    model->OnError = [this](const std::string& text) { errors.push_back(text); };
    return model;
  }

  TBaseUnit time{"Time", "Time"};
  TGeneralSettings general;
  TDisplaySettings display;
  std::vector<TVarSection> sections;
  std::vector<std::string> errors;
};

TEST_F(SettingsDialog, TimingFieldsValidateRoundAndRecomputeEachOther) {
  struct Case {
    Model::TEditKind field;
    const char* text;
    const char* error;                       // "" when taken
    const char *recTime, *samples, *period;  // the texts afterwards (ms, count, s)
  };
  // Recording time is (samples − 1) × period, and the period is a whole divider of the 1 µs base
  // from 1 to 65535. An out-of-range recording time is refused but snaps to the nearer bound:
  // 10000 ms needs a divider of 101010, so it becomes 99 × 65535 µs = 6487.965 ms. A refused
  // count, period or unparsed text leaves all three fields as they were.
  const Case cases[] = {
      // 1 ms over 99 intervals of 1 µs is a divider of 10: 0.99 ms, 10 µs.
      {Model::ekRecTime, "1", "", "0.99", "100", "0.00001"},
      {Model::ekRecTime, " 1.98 ", "", "1.98", "100", "0.00002"},
      // Half the minimum rounds up to it; less is a divider of 0.
      {Model::ekRecTime, "0.05", "", "0.099", "100", "0.000001"},
      {Model::ekRecTime, "0.04", "Recording time must be greater than 0.099 ms", "0.099", "100", "0.000001"},
      {Model::ekRecTime, "-3", "Recording time must be greater than 0.099 ms", "0.099", "100", "0.000001"},
      {Model::ekRecTime, "10000", "Recording time must be less than 6487.965 ms", "6487.965", "100", "0.065535"},
      {Model::ekRecTime, "1ms", "Recording time: '1ms' is not a number.", "0.99", "100", "0.00001"},
      {Model::ekRecTime, "inf", "Recording time: 'inf' is not a number.", "0.99", "100", "0.00001"},
      // The number of samples keeps the sample period.
      {Model::ekNrOfSamples, "199", "", "1.98", "199", "0.00001"},
      {Model::ekNrOfSamples, "2", "", "0.01", "2", "0.00001"},
      {Model::ekNrOfSamples, "1", "The minimal number of samples is 2.", "0.99", "100", "0.00001"},
      {Model::ekNrOfSamples, "8193", "The maximal number of samples is 8192.", "0.99", "100", "0.00001"},
      {Model::ekNrOfSamples, "2.5", "Number of samples: '2.5' is not a whole number.", "0.99", "100", "0.00001"},
      {Model::ekNrOfSamples, "$10", "Number of samples: '$10' is not a whole number.", "0.99", "100", "0.00001"},
      // The sample period gives a whole divider and the recording time.
      {Model::ekSamplePeriod, "0.0000204", "", "1.98", "100", "0.00002"},
      {Model::ekSamplePeriod, "0.0000009999999999", "", "0.099", "100", "0.000001"},
      {Model::ekSamplePeriod, "0.0000005", "The minimal sample period is 1e-06 s", "0.99", "100", "0.00001"},
      {Model::ekSamplePeriod, "1", "The maximal sample period is 0.065535 s", "0.99", "100", "0.00001"},
      {Model::ekSamplePeriod, "", "Sample period: '' is not a number.", "0.99", "100", "0.00001"},
  };
  // A new model per case means every case starts from 0.99 ms, 100 samples and 10 µs, whatever the
  // previous case did.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    errors.clear();
    auto model = Open();
    // SetText returns true exactly when the case expects no message.
    EXPECT_EQ(model->SetText(c.field, 0, c.text), *c.error == '\0');
    // A refusal reports exactly one message, and an accepted text reports none.
    EXPECT_EQ(errors, *c.error == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    EXPECT_EQ(model->Text(Model::ekRecTime), c.recTime);
    EXPECT_EQ(model->Text(Model::ekNrOfSamples), c.samples);
    EXPECT_EQ(model->Text(Model::ekSamplePeriod), c.period);
  }
}

TEST_F(SettingsDialog, PretriggerAndDelayAreCheckedAndTheDelayIsWholeBasePeriods) {
  struct Case {
    Model::TEditKind field;
    const char* text;
    const char* error;
    const char* shown;
  };
  // Pretrigger is a whole percent from 0 to 100. Delay is in seconds, rounded to whole 1 µs base
  // periods, so 10.4 µs shows as 0.00001. A refusal leaves the field at its opening value, 10 or
  // 100.
  const Case cases[] = {
      {Model::ekPretValue, "50", "", "50"},
      {Model::ekPretValue, "100", "", "100"},
      {Model::ekPretValue, "101", "Pretrigger value must be between 0 and 100 %", "10"},
      {Model::ekPretValue, "-1", "Pretrigger value must be between 0 and 100 %", "10"},
      {Model::ekPretValue, "ten", "Pretrigger: 'ten' is not a whole number.", "10"},
      {Model::ekDelValue, "0.0000104", "", "0.00001"},
      {Model::ekDelValue, "0", "", "0"},
      {Model::ekDelValue, "-0.001", "Delay must be positiv!", "100"},
      {Model::ekDelValue, "x", "Delay: 'x' is not a number.", "100"},
      // 32767 sample periods of 10 µs is the longest delay the recorder takes.
      {Model::ekDelValue, "0.32767", "", "0.32767"},
      {Model::ekDelValue, "0.32768", "Delay must be at most 0.32767 s", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    errors.clear();
    // The delay limit is 32767 sample periods, so each case must start from the 10 µs period that
    // 0.99 ms over 100 samples gives.
    general.RecTime = 0.99e-3;
    auto model = Open();
    EXPECT_EQ(model->SetText(c.field, 0, c.text), *c.error == '\0');
    EXPECT_EQ(errors, *c.error == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    // The field shows the rounded value when a text is taken and its opening value when it is
    // refused.
    EXPECT_EQ(model->Text(c.field), c.shown);
  }
}

TEST_F(SettingsDialog, CheckingPretriggerOrDelayOpensItsField) {
  auto model = Open();
  for (auto [flag, field] :
       {std::pair{Model::flPretrigger, Model::ekPretValue}, std::pair{Model::flDelay, Model::ekDelValue}}) {
    // Both fields stay read-only until their box is checked, and checking writes the flag into the
    // model's copy of the settings.
    EXPECT_FALSE(model->Editable(field));
    model->SetFlag(flag, true);
    EXPECT_TRUE(model->Editable(field));
  }
  EXPECT_TRUE(model->General().Pretrigger && model->General().Delay);
}

TEST_F(SettingsDialog, TimesFollowTheirUnitsAndTheMessageUsesTheChosenOne) {
  general.RecTimeDispUnit = "furlongs";  // not offered: the first unit
  auto model = Open();
  // Units are offered in the order they were added to the base unit.
  EXPECT_EQ(model->TimeUnits(), (std::vector<std::string>{"s", "ms", "us"}));
  EXPECT_EQ(model->Unit(Model::ukRecTime), "s");
  EXPECT_EQ(model->Text(Model::ekRecTime), "0.00099");
  // Switching the unit changes only the text: 0.00099 s becomes 990 us.
  model->SetUnit(Model::ukRecTime, "us");
  EXPECT_EQ(model->Text(Model::ekRecTime), "990");
  // 10 us is below the 99 us minimum, so the message is given in us and the recording time snaps
  // to that minimum, 99e-6 s.
  EXPECT_FALSE(model->SetText(Model::ekRecTime, 0, "10"));
  EXPECT_EQ(errors.back(), "Recording time must be greater than 99 us");
  // The delay is typed in ms but stored in seconds.
  model->SetUnit(Model::ukDelay, "ms");
  EXPECT_TRUE(model->SetText(Model::ekDelValue, 0, "0.25"));
  EXPECT_DOUBLE_EQ(model->General().DelValue, 0.25e-3);
  // A shown text that is left as it is changes nothing, even when rounded.
  model->SetUnit(Model::ukRecTime, "ms");
  EXPECT_TRUE(model->SetText(Model::ekRecTime, 0, model->Text(Model::ekRecTime)));
  // The exact 99e-6 s comes from the snap above, not from parsing "0.099" back.
  EXPECT_EQ(model->General().RecTime, 99e-6);

  // Without the "Time" units there are seconds.
  TOsciSetViewModel seconds(general, display, kRecordingPages, sections, nullptr);
  EXPECT_EQ(seconds.TimeUnits(), std::vector<std::string>{"s"});
}

TEST_F(SettingsDialog, ASourceTakesItsVariableAndASectionKeepsTheChosenName) {
  const TGeneralSettings before = general;
  auto model = Open();
  // Sections are offered in the order the fixture gives them.
  EXPECT_EQ(model->SectionNames(), (std::vector<std::string>{"Monitor", "User", "Other"}));
  // false marks a channel source and the index counts from 0, so messages call this Channel 1.
  // Triggers use true.
  const Model::TSource channel1{false, 0};
  model->SetChannelOn(0, true);
  model->ChooseSection(channel1, "Monitor");
  EXPECT_EQ(model->VariableNames(channel1).size(), 6u) << "a channel records any variable";
  EXPECT_EQ(model->VariableOf(channel1), "");
  // Choosing a variable copies its section, address, scale, offset, unit and type into the
  // channel.
  ASSERT_TRUE(model->ChooseVariable(channel1, "ActSpeed"));
  const TChannelSettings& chosen = model->General().Channels[0];
  EXPECT_EQ(chosen.DirName, "Monitor");
  EXPECT_EQ(chosen.VarRamAddr, 0x102u);
  EXPECT_EQ(chosen.VarScale, 0.5);
  EXPECT_EQ(chosen.VarOffset, 10.0);
  EXPECT_EQ(chosen.VarUnit, "rpm");
  EXPECT_EQ(chosen.VarType, 1);
  EXPECT_TRUE(chosen.ChannelOn && chosen.Enabled) << "the group's own flags stay";

  // User also has an ActSpeed, so the name stays and the channel takes that variable's address
  // 0x300 and unit mm.
  model->ChooseSection(channel1, "User");
  EXPECT_EQ(model->VariableOf(channel1), "ActSpeed");
  EXPECT_EQ(model->General().Channels[0].VarRamAddr, 0x300u);
  EXPECT_EQ(model->General().Channels[0].VarUnit, "mm");

  // Other has no ActSpeed, so the variable is cleared while the new section name is still
  // recorded. A name missing from the chosen section is refused.
  model->ChooseSection(channel1, "Other");
  EXPECT_EQ(model->VariableNames(channel1), std::vector<std::string>{"Count"});
  EXPECT_EQ(model->VariableOf(channel1), "");
  EXPECT_EQ(model->General().Channels[0].DirName, "Other");
  EXPECT_FALSE(model->ChooseVariable(channel1, "ActSpeed"));
  // OK refuses while a channel that is switched on has no variable.
  EXPECT_FALSE(model->Accept());
  EXPECT_EQ(errors.back(), "Channel 1 has no variable.");
  model->SetChannelOn(0, false);
  EXPECT_TRUE(model->Accept()) << "a channel that is off needs none";

  // Only the drive's channels take part.
  EXPECT_FALSE(model->ChannelEnabled(2));
  model->SetChannelOn(2, true);
  model->ChooseSection({false, 2}, "Monitor");
  EXPECT_FALSE(model->ChannelOn(2));
  EXPECT_EQ(model->SectionOf({false, 2}), "");

  // The caller's settings are the caller's until it takes the copy.
  EXPECT_EQ(general.Channels[0].VarName, before.Channels[0].VarName);
  EXPECT_FALSE(general.Channels[0].ChannelOn);
}

TEST_F(SettingsDialog, TheConditionTurnsTheTriggersOnAndNeedsTheDrivesTriggers) {
  // Rows are conditions 0 to 4 in the order TrigCondTexts lists them; columns are triggers A and
  // B.
  const bool expected[5][2] = {{false, false}, {true, false}, {false, true}, {true, true}, {true, true}};
  auto model = Open();
  EXPECT_EQ(Model::TrigCondTexts(), (std::vector<std::string>{"None", "A", "B", "A and B", "A or B"}));
  // Starting from A or B and stepping through A, B, A and B and None makes each step switch some
  // trigger off as well as on.
  for (int condition : {4, 1, 2, 3, 0}) {
    SCOPED_TRACE(condition);
    EXPECT_TRUE(model->SetTrigCond(condition));
    EXPECT_EQ(model->General().TrigCond, condition);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(model->General().Triggers[t].TriggerOn, expected[condition][t]);
      EXPECT_EQ(model->TriggerEnabled(t), expected[condition][t]);
    }
  }

  // A drive with trigger A only.
  general.Triggers.resize(1);
  auto oneTrigger = Open();
  EXPECT_TRUE(oneTrigger->SetTrigCond(tcTrigA));
  // Each condition that needs B is refused and leaves the condition at A.
  for (int condition : {2, 3, 4}) {
    EXPECT_FALSE(oneTrigger->SetTrigCond(condition));
    EXPECT_EQ(errors.back(), "The drive has no trigger B.");
    EXPECT_EQ(oneTrigger->General().TrigCond, tcTrigA);
  }
}

TEST_F(SettingsDialog, EventsFollowTheVariablesTypeAndTheLevelItsRange) {
  auto model = Open();
  // A or B switches both triggers on, so both need a variable at OK.
  ASSERT_TRUE(model->SetTrigCond(tcTrigAOrB));
  // true marks a trigger source, and index 0 is trigger A.
  const Model::TSource a{true, 0};
  model->ChooseSection(a, "Monitor");
  EXPECT_EQ(model->VariableNames(a), (std::vector<std::string>{"ActTick", "ActSpeed", "Flags", "Position", "Flat"}))
      << "UInt32 offers no events";
  EXPECT_FALSE(model->ChooseVariable(a, "Big"));

  ASSERT_TRUE(model->ChooseVariable(a, "ActSpeed"));
  // The events offered follow the variable's type, and the first, Rising edge, is chosen by
  // default.
  EXPECT_EQ(model->EventTexts(0).size(), TrigEventsFor(1).size());
  EXPECT_EQ(model->EventText(0), "Rising edge");
  // The event is stored as a code, 0x08 for Greater than.
  ASSERT_TRUE(model->ChooseEvent(0, "Greater than"));
  EXPECT_EQ(model->General().Triggers[0].TrigEvent, 0x08);
  EXPECT_FALSE(model->ChooseEvent(0, "True"));
  EXPECT_EQ(errors.back(), "Trigger A: 'True' is no event of its variable.");
  EXPECT_EQ(model->LevelCaption(0), "Level");
  // Only a trigger that has a variable takes a level.
  EXPECT_TRUE(model->Editable(Model::ekLevel, 0));
  EXPECT_FALSE(model->Editable(Model::ekLevel, 1)) << "trigger B has no variable to compare";
  EXPECT_EQ(model->LevelUnit(0), "rpm");
  EXPECT_TRUE(model->SetText(Model::ekLevel, 0, "12.5"));
  EXPECT_EQ(model->General().Triggers[0].Level, 12.5);
  // SInt16 with scale 0.5 and offset 10 reaches 10 + 0.5 × 32767.
  EXPECT_TRUE(model->SetText(Model::ekLevel, 0, "1e9"));
  EXPECT_EQ(model->Text(Model::ekLevel, 0), "16393.5");
  EXPECT_TRUE(model->SetText(Model::ekLevel, 0, "-1e9"));
  // The lower bound is 10 + 0.5 × −32768 = −16374.
  EXPECT_EQ(model->Text(Model::ekLevel, 0), "-16374");
  // A refused level leaves the last one taken.
  EXPECT_FALSE(model->SetText(Model::ekLevel, 0, "high"));
  EXPECT_EQ(errors.back(), "Level of trigger A: 'high' is not a number.");
  EXPECT_EQ(model->Text(Model::ekLevel, 0), "-16374");

  // A Bool16 variable: its events, and its bit instead of a level; the
  // comparison it does not offer falls back to the first event.
  ASSERT_TRUE(model->ChooseVariable(a, "Flags"));
  EXPECT_EQ(model->EventTexts(0),
            (std::vector<std::string>{"Rising edge", "Falling edge", "Any edge", "True", "False"}));
  // Greater than is not offered for Bool16, so the event falls back to the first, Rising edge,
  // whose code is 0x10.
  EXPECT_EQ(model->General().Triggers[0].TrigEvent, 0x10);
  EXPECT_TRUE(model->IsBitTrigger(0));
  EXPECT_EQ(model->LevelCaption(0), "Bit number");
  EXPECT_FALSE(model->Editable(Model::ekLevel, 0));
  // The level field shows the variable's bit, 3, and cannot be edited.
  EXPECT_EQ(model->Text(Model::ekLevel, 0), "3");
  ASSERT_TRUE(model->ChooseEvent(0, "True"));
  EXPECT_EQ(model->General().Triggers[0].TrigEvent, 0x40);

  // A variable of scale 0 takes no level.
  ASSERT_TRUE(model->ChooseVariable(a, "Flat"));
  EXPECT_FALSE(model->SetText(Model::ekLevel, 0, "5"));
  EXPECT_EQ(errors.back(), "Trigger A: the variable's scale is 0, so it takes no level.");

  // OK wants a variable for every trigger that is on.
  EXPECT_FALSE(model->Accept());
  EXPECT_EQ(errors.back(), "Trigger B has no variable.");
  // Condition A switches B off, so B no longer needs a variable.
  EXPECT_TRUE(model->SetTrigCond(tcTrigA));
  EXPECT_TRUE(model->Accept());
  EXPECT_EQ(model->General().Triggers[0].VarName, "Flat");
}

TEST_F(SettingsDialog, AxesShowTheXAxisInItsTimeUnitAndRefuseEmptyDivisions) {
  // With only the display pages, the model has a single page.
  auto model = Open(kDisplayPages);
  EXPECT_EQ(model->PageTitles(), std::vector<std::string>{"Display"});
  // Index 0 is the X axis, shown in its time unit: 0.01 s is 10 ms.
  EXPECT_EQ(model->Text(Model::ekAxisDivWidth, 0), "10");
  // Typed X values are in ms and stored in seconds, so 5 ms is stored as 0.005.
  ASSERT_TRUE(model->SetText(Model::ekAxisDivWidth, 0, "5"));
  EXPECT_DOUBLE_EQ(model->Display().AxisX.DivWidth, 0.005);
  ASSERT_TRUE(model->SetText(Model::ekAxisOffset, 0, "-2"));
  EXPECT_DOUBLE_EQ(model->Display().AxisX.Offset, -0.002);
  // Switching the X unit changes only the texts.
  model->SetUnit(Model::ukAxisX, "us");
  EXPECT_EQ(model->Text(Model::ekAxisDivWidth, 0), "5000");
  EXPECT_EQ(model->Text(Model::ekAxisOffset, 0), "-2000");

  // Indices from 1 are the Y axes, stored in Channels at index − 1 in their own units without
  // conversion. A width must be greater than 0.
  ASSERT_TRUE(model->SetText(Model::ekAxisDivWidth, 2, "0.25"));
  EXPECT_EQ(model->Display().Channels[1].DivWidth, 0.25);
  for (const char* bad : {"0", "-1"}) {
    EXPECT_FALSE(model->SetText(Model::ekAxisDivWidth, 2, bad));
    EXPECT_EQ(errors.back(), "Division width of Y2 must be greater than 0.");
  }
  EXPECT_FALSE(model->SetText(Model::ekAxisOffset, 4, "top"));
  EXPECT_EQ(errors.back(), "Offset of Y4: 'top' is not a number.");
  // Visibility and colour use the same numbering, so axis 3 is Channels[2]. The colour is stored
  // as given.
  model->SetAxisVisible(3, true);
  model->SetColor(3, 0x00FF00);
  EXPECT_TRUE(model->Display().Channels[2].Visible);
  EXPECT_EQ(model->Display().Channels[2].Color, 0x00FF00);

  // Settings the Display page does not show are not its to refuse.
  general.NrOfSamples = 100000;
  EXPECT_TRUE(Open(kDisplayPages)->Accept());
  auto recording = Open(kRecordingPages);
  EXPECT_EQ(recording->PageTitles(), (std::vector<std::string>{"General", "Trigger", "Advanced"}));
  EXPECT_FALSE(recording->Accept());
  EXPECT_EQ(errors.back(), "The maximal number of samples is 8192.");
}

TEST_F(SettingsDialog, OkRefusesADelayThatAShorterSamplePeriodPushedOutOfRange) {
  // 9.9 ms over 99 intervals gives 100 µs periods, so 0.3 s is 3000 samples, within the 32767
  // limit.
  general.Delay = true;
  general.DelValue = 0.3;
  general.RecTime = 99e-4;  // 100 µs periods: 3000 samples
  auto model = Open();
  EXPECT_TRUE(model->Accept());
  // The period itself is taken, but at 1 µs the same delay is 300000 samples, so OK refuses it.
  ASSERT_TRUE(model->SetText(Model::ekSamplePeriod, 0, "0.000001"));
  EXPECT_FALSE(model->Accept());
  EXPECT_EQ(errors.back(), "Delay and pretrigger must stay within 32767 samples of the trigger.");
}

}  // namespace
