// Module names from information blocks, and which configuration trees a
// module accepts.
#include <gtest/gtest.h>

#include "tests/devices/modules/ModuleTestKit.h"

namespace {

// FullName joins text1, text2, "V" plus version, "S" plus subversion, and then the variant if
// there is one. For example, Node(5, "SIMIO", "DIO", 2, 0, "B") gives SIMIO_DIO_V2S0_B, and the
// first argument becomes Kind.
TEST(ModuleItem, FullNameFromTheModuleNode) {
  EXPECT_EQ(TModuleItem(modtest::Node(5, "SIMCORE", "AX", 1, 2)).FullName, "SIMCORE_AX_V1S2");
  const TModuleItem io(modtest::Node(5, "SIMIO", "DIO", 2, 0, "B"));
  EXPECT_EQ(io.FullName, "SIMIO_DIO_V2S0_B");
  EXPECT_EQ(io.Variant, "B");
  EXPECT_EQ(io.Kind, 5);
  // The definition file sits under ParTrees with a backslash separator and the ".IN2" extension.
  EXPECT_EQ(TModuleItem::DefinitionFile(io.FullName), "ParTrees\\SIMIO_DIO_V2S0_B.IN2");
}

TEST(ModuleItem, CompatibleTrees) {
  struct Case {
    const char* file;
    const char* module;
    bool ignoreSubVersion;
    bool compatible;
  };
  // The name must match, the type is skipped, and the versions must be equal. The module's
  // subversion must be at least the file's unless subversions are ignored, and the variant is
  // dropped. Numbers compare as numbers, so V12S3 and V1S23 differ, and names without a version
  // part match only when they are equal.
  const Case cases[] = {
      {"X_T_V2S3", "X_U_V2S5", false, true},    // type skipped, newer subversion
      {"X_T_V2S3", "X_T_V3S3", false, false},   // other version
      {"X_T_V2S3", "X_T_V2S1", false, false},   // older subversion
      {"X_T_V2S3", "X_T_V2S1", true, true},     // ... unless ignored
      {"X_T_V2S3", "Y_T_V2S3", false, false},   // other name
      {"X_T_V2S3_B", "X_T_V2S3", false, true},  // the variant does not count
      {"X_T_V12S3", "X_T_V1S23", false, false}, // digits are numbers, not text
      {"PLAIN", "PLAIN", false, true},          // equal names always
      {"PLAIN", "PLAIN_T_V1S1", false, false},
      {"X_T_W2S3", "X_T_W2S3X", true, false},   // no version part
  };
  for (const Case& c : cases)
    EXPECT_EQ(TModuleItem::IsCompatible(c.file, c.module, c.ignoreSubVersion), c.compatible)
        << c.file << " into " << c.module << (c.ignoreSubVersion ? " ignoring subversions" : "");
}

TEST(ModuleItem, NamesThatCouldLeaveTheFolderAreNoFileNames) {
  EXPECT_TRUE(TModuleItem::IsSafeFileName("SIMCORE_AX_V1S2"));
  // Names that are empty, are "..", hold ".." between separators, or hold either slash are all
  // refused as file names.
  for (const char* name : {"", "..", "A_..\\B", "A/B", "..\\..\\etc\\passwd", "X\\Y"})
    EXPECT_FALSE(TModuleItem::IsSafeFileName(name)) << name;
}

TEST(DataItem, InfoEntries) {
  TDataItem item;
  // The inner try checks the message and rethrows, so EXPECT_THROW still sees the exception type.
  EXPECT_THROW(
      {
        try {
          item.GetInfoDict();
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "TDataItem.GetInfoDict: no data dictionary");
          throw;
        }
      },
      std::exception);
  item.NewDict();
  EXPECT_EQ(item.GetType(), "");
  item.SetType("Parameters");
  item.SetType("Curves");  // replaces
  item.SetVersion(0x12345);
  item.SetName("Tree");
  item.SetPath("Configuration");
  EXPECT_EQ(item.GetType(), "Curves");
  EXPECT_EQ(item.GetName(), "Tree");
  // Only the low 16 bits are kept, so 0x12345 drops its top bit and reads back as 0x2345.
  EXPECT_EQ(item.GetInfoDict().GetIntegerWithName("Version"), 0x2345);  // a 16-bit value
  EXPECT_EQ(item.GetInfoDict().GetStringWithName("Path"), "Configuration");
}

}  // namespace
