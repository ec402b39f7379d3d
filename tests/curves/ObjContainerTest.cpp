/*
 * Tests the data type registry, which finds a factory by the info's "Type" while ignoring case,
 * and the container, which restores objects through it. The container also makes their names
 * unique and mirrors them as children of a model item. Each child carries the object's name as its
 * caption, the object as its data, and an image for its modified state. Objects added before the
 * item is set get children too.
 */
#include "app/model/ModelManager.h"
#include "curves/Curve.h"
#include "curves/DataTypeList.h"
#include "curves/ObjContainer.h"
#include "tests/ErrorOf.h"
#include "tests/curves/CurveFixture.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

using testkit::ErrorOf;

class DataObjects : public CurveFixture {
 protected:
  DataObjects() {
    // The factory registered under the curve type name restores the object through
    // TCurve::CreateOpen with the fixture's manager. That is how the container, given this
    // registry, turns info and data into a curve.
    types.RegisterType(TCurve::kTypeName, [this](const TSLDictionary& info, const TSLDictionary& data) {
      return std::unique_ptr<TEloDataObject>(TCurve::CreateOpen(manager, info, data));
    });
  }

  static std::string CurveData(const std::string& name) {
    return "[D /CurveName '" + name + "' /CurveType 'LinPosTime' /Data [A 0.0 1.0 ] /WizardInfo [D /Time 1.0 ] ]";
  }
  TEloDataObject& Add(TObjContainer& container, const std::string& name) {
    // The name appears both in the info and as the data's CurveName. The container's uniqueness
    // rule decides which name is kept.
    TSLRef<TSLDictionary> info = Parse("[D /Type 'NewCurve' /Version 3 /Name '" + name + "' ]");
    TSLRef<TSLDictionary> data = Parse(CurveData(name));
    return container.AddObject(*info, *data);
  }

  TEloDataTypeList types;
};

TEST_F(DataObjects, KindsAreFoundByTheInfosType) {
  // "newcurve" is found although the type is registered as "NewCurve", so the lookup ignores case.
  // For the same reason, registering "NewCurve" again is refused.
  EXPECT_TRUE(types.IsRegistered("newcurve"));
  EXPECT_EQ(ErrorOf([&] { types.RegisterType("NewCurve", nullptr); }),
            "TEloDataTypeList.RegisterType: EloDataType already registered");
  TSLRef<TSLDictionary> data = Parse(CurveData("A"));
  TSLRef<TSLDictionary> table = Parse("[D /Type 'ConfigTable' /Version 1 ]"), none = Parse("[D /Version 1 ]");
  // Both an unregistered type and a missing "Type" are refused before any factory runs.
  EXPECT_EQ(ErrorOf([&] { types.CreateOpen(*table, *data); }),
            "TEloDataTypeList.CreateOpen: unknown data object type 'ConfigTable'");
  EXPECT_EQ(ErrorOf([&] { types.CreateOpen(*none, *data); }),
            "TEloDataTypeList.CreateOpen: the object's info has no \"Type\"");
}

TEST_F(DataObjects, AContainerRestoresNamesUniquelyAndKeepsItsItemsInStep) {
  TaskTestKit kit;
  TModelManager model{kit.scheduler};
  TModelItem& set = model.CreateItem();
  model.Root().AddChild(set);

  TObjContainer container(types);
  EXPECT_EQ(container.Name(), "Untitled");
  Add(container, "Lift");
  container.SetModelItem(&set);
  Add(container, "Lift");
  Add(container, "");
  ASSERT_EQ(container.Objects().Count(), 3);
  // The first "Lift" was added before SetModelItem, yet it has a child as well.
  ASSERT_EQ(set.ChildCount(), 3) << "an item for the objects there before, too";
  const char* names[] = {"Lift", "Lift (2)", "Untitled"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(container.Objects().At(i).Name(), names[i]);
    EXPECT_EQ(set.GetChild(i).Caption(), names[i]);
    EXPECT_EQ(set.GetChild(i).Data().As<TEloDataObject>(), &container.Objects().At(i));
  }

  TEloDataObject& second = container.Objects().At(1);
  second.SetModified(false);
  EXPECT_EQ(set.GetChild(1).ImageIndex(), TEloDataObject::kImageUnmodified);
  // Renaming updates the child's caption and switches its image to the modified one.
  container.Objects().Rename(second, "Hold");
  EXPECT_EQ(set.GetChild(1).Caption(), "Hold");
  EXPECT_EQ(set.GetChild(1).ImageIndex(), TEloDataObject::kImageModified);

  container.SetModified(false);
  // Removing the first object marks the container modified and removes its child, so "Hold" moves
  // to index 0.
  container.RemoveObject(0);
  EXPECT_TRUE(container.Modified());
  ASSERT_EQ(set.ChildCount(), 2);
  EXPECT_EQ(set.GetChild(0).Caption(), "Hold");
  EXPECT_EQ(ErrorOf([&] { container.Objects().At(2); }), "TObjContainer.GetObjectAtIndex: index out of bounds.");
  // An index of -1 gives the same out-of-bounds message as an index past the end.
  EXPECT_EQ(ErrorOf([&] { container.RemoveObject(-1); }), "TObjContainer.GetObjectAtIndex: index out of bounds.");
}

}  // namespace
