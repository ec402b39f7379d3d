// A device's profile service: its start-up after the module and drive
// services, its node, and the profiles it lists under that node.
#include <gtest/gtest.h>

#include "app/model/ModelItem.h"
#include "curves/Profile.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "tests/curves/ProfileFixture.h"

namespace {

// Starting the box runs the module, drive and profile services. The profile service's node hangs
// under the device's node and carries the service itself as its data. Shutting the service down
// drops that node again.
TEST_F(ProfileFixture, StartsUnderItsDeviceOnceTheModuleAndDriveServicesRun) {
  TDevice& device = StartBox();
  TProfileService& service = Profiles();
  ASSERT_EQ(service.State(), ssStarted);
  ASSERT_NE(service.Item(), nullptr);
  EXPECT_EQ(service.Item()->Caption(), "Profiles");
  EXPECT_EQ(service.Item()->ImageIndex(), 73);
  EXPECT_EQ(service.Item()->Parent(), &device.ModelItem());
  EXPECT_EQ(service.Item()->Data().As<TProfileService>(), &service);

  bool wait = false;
  service.ShutDown(wait);
  EXPECT_EQ(service.State(), ssStopped);
  EXPECT_EQ(service.Item(), nullptr);
}

TEST_F(ProfileFixture, AMissingModuleOrDriveServiceIsAnError) {
  const struct {
    std::vector<std::string> services;
    const char* error;
  } cases[] = {
      {{"DriveService", "ProfileService"}, "***ERROR: couldn't start data service: module service does not exist"},
      {{"ModuleService", "ProfileService"}, "***ERROR: couldn't start data service: drive service does not exist"},
  };
  // The sink is cleared for each case, so the error checked comes only from this start. Each
  // case's text is streamed so that a failure names its case.
  for (const auto& c : cases) {
    sink.lines.clear();
    StartBox(c.services);
    EXPECT_EQ(Profiles().State(), ssError) << c.error;
    EXPECT_TRUE(sink.Has(c.error)) << c.error;
    EXPECT_EQ(Profiles().Item(), nullptr);
  }
}

// A name already taken gets the next free " (n)" suffix, and an empty name becomes "Untitled". The
// fourth request, "Lift (2)", is already held by the second profile, so it becomes "Lift (3)".
TEST_F(ProfileFixture, AddedProfilesGetUniqueNamesAndUnmodifiedNodes) {
  StartBox();
  TProfileService& service = Profiles();
  for (const char* name : {"Lift", "Lift", "", "Lift (2)"}) service.AddProfile(name);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Lift", "Lift (2)", "Untitled", "Lift (3)"}));

  TProfile& profile = service.Profile(1);
  EXPECT_EQ(profile.Service(), &service);
  EXPECT_FALSE(profile.Modified());
  EXPECT_EQ(profile.Parameters().GetCount(), 0);
  EXPECT_EQ(profile.Setpoints().GetCount(), 0);
  ASSERT_NE(profile.ModelItem(), nullptr);
  EXPECT_EQ(profile.ModelItem()->Parent(), service.Item());
  // The node's place among the service node's children matches the profile's own index, 1.
  EXPECT_EQ(service.Item()->IndexOf(*profile.ModelItem()), 1);
  EXPECT_EQ(profile.ModelItem()->Caption(), "Lift (2)");
  EXPECT_EQ(profile.ModelItem()->ImageIndex(), 18);
  EXPECT_EQ(profile.ModelItem()->Data().As<TProfile>(), &profile);
  // Marking the profile modified switches its node's image index from 18 to 27.
  profile.SetModified(true);
  EXPECT_EQ(profile.ModelItem()->ImageIndex(), 27);

  // There are four profiles, at indexes 0 to 3, so index 4 makes the lookup raise.
  EXPECT_EQ(testkit::ErrorOf([&] { service.Profile(4); }),
            "TProfileService.GetObjectAtIndex: index out of bounds.");
}

// Stopping and starting the device's services finish on the scheduler, hence the Pump after each.
// The profile survives the stop without a node, and after the restart it gets a fresh node under
// the new service node.
TEST_F(ProfileFixture, ProfilesOutliveALogoutAndComeBackUnderTheNewNode) {
  TDevice& device = StartBox();
  Profiles().AddProfile("Lift");
  device.ShutDownServices(nullptr);
  Pump();
  EXPECT_EQ(Profiles().Profile(0).ModelItem(), nullptr);
  device.StartupServices(nullptr);
  Pump();
  ASSERT_EQ(Profiles().State(), ssStarted);
  ASSERT_NE(Profiles().Profile(0).ModelItem(), nullptr);
  EXPECT_EQ(Profiles().Profile(0).ModelItem()->Parent(), Profiles().Item());
}

// A profile made outside any service can still save itself. Its info holds type, version and name.
// Its data holds the setpoints under "Data" as an array other than the profile's own, and the
// parameters under "Parameters".
TEST_F(ProfileFixture, AProfileSavesItsInfoAndCopiesOfItsTables) {
  TProfile profile("Lift");
  TSLRef<TSLDictionary> info(new TSLDictionary(false));
  TSLRef<TSLDictionary> data(new TSLDictionary(false));
  profile.SaveInfo(*info);
  profile.SaveData(*data);
  profile.SaveData(*data);  // a second writing replaces the first
  EXPECT_EQ(info->GetStringWithName("Type"), "Profile");
  EXPECT_EQ(info->GetIntegerWithName("Version"), 1);
  EXPECT_EQ(info->GetStringWithName("Name"), "Lift");
  auto* setpoints = dynamic_cast<TSLArray*>(data->GetObjWithName("Data"));
  ASSERT_NE(setpoints, nullptr);
  EXPECT_NE(setpoints, &profile.Setpoints());
  EXPECT_NE(dynamic_cast<TSLDictionary*>(data->GetObjWithName("Parameters")), nullptr);
}

}  // namespace
