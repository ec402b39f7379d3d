/*
 * Checks TDeviceLoginModel against a login dictionary parsed from script object text. Fill reads
 * the Profiles, DevicePort and DeviceType directories. Each profile's Select value decides whether
 * the port and type lists apply and must be chosen. Show loads a TLoginChoice into the editable
 * fields and keeps earlier list selections. Accept writes the fields back only when a profile and
 * the lists it requires are selected.
 */
#include <gtest/gtest.h>

#include "app/model/DeviceLoginModel.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"

namespace {

// The three profiles cover the Select values 'Port', '' and 'TypeAndPort'; the types are listed
// out of caption order so that the sort shows.
const char* kLogin =
    "[D /Profiles [D /P1 [D /Name 'Serial' /Caption 'Drive on serial line' /Select 'Port' /Dravoneth 'Std' ] "
    "                /P2 [D /Name 'Offline' /Caption 'Offline project' /Select '' /Dravoneth 'Off' ] "
    "                /P3 [D /Name 'Both' /Caption 'By type and port' /Select 'TypeAndPort' /Dravoneth 'B' ] ] "
    "   /DevicePort [D /A01 [D /Name 'COM1' /Caption 'COM1' ] /A02 [D /Name 'OTP1' /Caption 'OTP1 (TP1)' ] ] "
    "   /DeviceType [D /T1 [D /Name 'ZX' /Caption 'Zeta drive' ] /T2 [D /Name 'AX' /Caption 'alpha drive' ] ] ]";

class DeviceLogin : public ::testing::Test {
 protected:
  void Fill(const std::string& text) {
    TSLRef<TSLObject> login(TSLObjectText().TextToObject(text));
    model.Fill(*dynamic_cast<TSLDictionary*>(login.get()));
  }
  TDeviceLoginModel model;
  TLoginChoice choice;
};

TEST_F(DeviceLogin, ListsComeFromTheConfigurationAndTypesSortByCaption) {
  Fill(kLogin);
  ASSERT_EQ(model.Profiles().size(), 3u);
  EXPECT_EQ(model.Profiles()[0].Name, "Serial");
  EXPECT_EQ(model.Profiles()[1].DefaultDravoneth, "Off");
  EXPECT_EQ(model.Ports()[1].Caption, "OTP1 (TP1)");
  // The sort ignores case: in plain byte order 'Z' would come before 'a'.
  ASSERT_EQ(model.Types().size(), 2u);
  EXPECT_EQ(model.Types()[0].Name, "AX") << "'alpha drive' before 'Zeta drive'";

  choice.displayName = "BOX1";
  model.Show(choice);
  EXPECT_EQ(model.profile, 0);
  EXPECT_EQ(model.port, 0);
  EXPECT_EQ(model.type, 0);
  EXPECT_EQ(model.displayName, "BOX1");
  // On a fresh model, Show picks index 0 in each list and a default user name.
  EXPECT_EQ(model.userName, "User");
}

TEST_F(DeviceLogin, ProfileDecidesWhichListsApplyAndAreRequired) {
  Fill(kLogin);
  choice.displayName = "BOX1";
  model.Show(choice);
  struct Case {
    int profile, port, type;
    bool accepted, portEnabled, typeEnabled;
    std::string portName, typeName;
  };
  // Profile 0 ('Port') needs only a port, profile 1 ('') needs neither, and profile 2 needs both.
  // portName takes the port's Name, "OTP1", not its caption, and type index 1 is ZX after sorting.
  const Case cases[] = {
      {0, 1, 0, true, true, false, "OTP1", ""},
      {0, TDeviceLoginModel::kNone, 0, false, true, false, "", ""},
      {1, TDeviceLoginModel::kNone, TDeviceLoginModel::kNone, true, false, false, "", ""},
      {2, 0, 1, true, true, true, "COM1", "ZX"},
      {2, 0, TDeviceLoginModel::kNone, false, true, true, "", ""},
      {2, TDeviceLoginModel::kNone, 0, false, true, true, "", ""},
      {TDeviceLoginModel::kNone, 0, 0, false, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "profile " << c.profile << " port " << c.port << " type " << c.type);
    model.profile = c.profile;
    model.port = c.port;
    model.type = c.type;
    EXPECT_EQ(model.PortEnabled(), c.portEnabled);
    EXPECT_EQ(model.TypeEnabled(), c.typeEnabled);
    TLoginChoice result;
    result.portName = "untouched";
    ASSERT_EQ(model.Accept(result), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(result.portName, "untouched") << "a refused OK changes nothing";
      continue;
    }
    EXPECT_EQ(result.portName, c.portName);
    EXPECT_EQ(result.deviceTypeName, c.typeName);
    EXPECT_EQ(result.profileName, model.Profiles()[c.profile].Name);
  }
}

TEST_F(DeviceLogin, SelectionsAndCaptionEditsCarryOverToTheNextLogin) {
  Fill(kLogin);
  choice.displayName = "BOX1";
  model.Show(choice);
  model.profile = 2;
  model.port = 1;
  model.displayName = "Axis A";
  model.password = "drivedev";
  ASSERT_TRUE(model.Accept(choice));
  EXPECT_EQ(choice.displayName, "Axis A");
  EXPECT_EQ(choice.password, "drivedev");
  // dravoneth comes from the default of the chosen profile, P3.
  EXPECT_EQ(choice.dravoneth, "B");

  TLoginChoice next;
  next.displayName = "BOX2";
  // The list selections survive, while the display name comes from the new choice.
  model.Show(next);
  EXPECT_EQ(model.profile, 2);
  EXPECT_EQ(model.port, 1);
  EXPECT_EQ(model.displayName, "BOX2");
  EXPECT_EQ(model.password, "") << "the password is never kept";
}

TEST_F(DeviceLogin, MissingDirectoryOrKeyFailsAndKeepsTheListsEmpty) {
  std::string noTypes = kLogin;
  // Cutting from /DeviceType to the end also drops the outer closing bracket, so one is added
  // back.
  noTypes.erase(noTypes.find("/DeviceType"));
  noTypes += "]";
  EXPECT_THROW(Fill(noTypes), std::exception);
  // A failed Fill leaves no partial lists.
  EXPECT_TRUE(model.Profiles().empty());

  std::string noSelect = kLogin;
  // "/Select ''" is 10 characters long, and its first match is in P2.
  noSelect.erase(noSelect.find("/Select ''"), 10);
  EXPECT_THROW(Fill(noSelect), std::exception);
  EXPECT_TRUE(model.Profiles().empty());
}

}  // namespace
