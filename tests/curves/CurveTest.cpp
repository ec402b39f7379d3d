/*
 * Tests a single curve: its defaults, setpoint edits with their index and count checks, time
 * checks, the modified flag, and a round trip through its saved info and data dictionaries. They
 * also cover unique naming in a TDataObjectList and resampling several curves into one with
 * TCurveJoin. The Ramp helper sets the Ramp wizard and its parameters before calling Calculate, so
 * the n setpoints come from the time, start and end set just before.
 */
#include <cmath>

#include "curves/Curve.h"
#include "curves/CurveJoin.h"
#include "curves/DataObjectList.h"
#include "script/SLArray.h"
#include "tests/ErrorOf.h"
#include "tests/curves/CurveFixture.h"

namespace {

using testkit::ErrorOf;

class Curves : public CurveFixture {
 protected:
  // A ramp of time seconds from S to E with n setpoints.
  std::unique_ptr<TCurve> Ramp(double S, double E, double time, int n, const std::string& name = "") {
    auto curve = std::make_unique<TCurve>(manager);
    curve->SetWizard(*manager.FindWizard("Ramp"));
    curve->SetName(name);
    curve->SetTime(time);
    curve->SetStartPoint(S);
    curve->SetEndPoint(E);
    curve->Calculate(n);
    return curve;
  }
};

TEST_F(Curves, ANewCurveHoldsTwoZerosOverOneSecond) {
  TCurve curve(manager);
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{0, 0}));
  EXPECT_EQ(curve.Time(), 1.0);
  EXPECT_EQ(curve.Version(), 3);
  EXPECT_EQ(curve.CurveType(), "LinPosTime");
  EXPECT_EQ(curve.GetTypeName(), std::string("NewCurve"));
  // 1 s divided by 0.8 ms is 1250. Times 15 that gives 18750, plus one is 18751. At 0.0008 s the
  // same sum is 1 × 15 + 1 = 16.
  EXPECT_EQ(curve.MaxSetpointsOffered(), 18751) << "15 setpoints per 0.8 ms, and one";
  curve.SetTime(0.0008);
  EXPECT_EQ(curve.MaxSetpointsOffered(), 16);
}

TEST_F(Curves, ValueAtATimeIsLinearAndClampedToTheCurve) {
  TCurve curve(manager);
  curve.SetTime(2);
  // Three setpoints over 2 s are 1 s apart, so t = 1.25 lies a quarter of the way from 10 to 4: 10
  // + 0.25 × (4 − 10) = 8.5. Times before 0 give the first setpoint and times past 2 give the
  // last.
  curve.SetSetpoints({0, 10, 4});  // one setpoint a second
  const std::pair<double, double> cases[] = {
      {0, 0}, {0.5, 5}, {1, 10}, {1.25, 8.5}, {2, 4}, {2.5, 4}, {1e9, 4}, {-0.1, 0}, {-1e9, 0},
  };
  for (const auto& [t, value] : cases) EXPECT_DOUBLE_EQ(curve.ValueAt(t), value) << "t=" << t;
}

// Append 3 gives {0,0,3}. Inserting at 0 gives {-1,0,0,3}. Inserting at 4, which equals the count,
// appends 7. Setting index 1 to 9 and then deleting index 2 leaves {-1,9,3,7}.
TEST_F(Curves, SetpointEditsCheckTheirIndexAndKeepTwoSetpoints) {
  TCurve curve(manager);
  curve.AppendSetpoint(3);
  curve.InsertSetpoint(0, -1);
  curve.InsertSetpoint(4, 7);
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{-1, 0, 0, 3, 7}));
  curve.SetSetpoint(1, 9);
  curve.DeleteSetpoint(2);
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{-1, 9, 3, 7}));
  EXPECT_EQ(curve.MinSetpoint(), -1);
  EXPECT_EQ(curve.MaxSetpoint(), 9);
  // The spacing is the time divided by the gaps between setpoints: 1 s over 3 gaps.
  EXPECT_DOUBLE_EQ(curve.Spacing(), 1.0 / 3);

  const std::string outside = "TCurve.GetData: index out of bounds.";
  EXPECT_EQ(ErrorOf([&] { curve.Setpoint(4); }), outside);
  EXPECT_EQ(ErrorOf([&] { curve.Setpoint(-1); }), outside);
  EXPECT_EQ(ErrorOf([&] { curve.SetSetpoint(4, 0); }), outside);
  // With four setpoints, inserting at 5 lies past the count and is refused. Every index error
  // carries the "TCurve.GetData" prefix.
  EXPECT_EQ(ErrorOf([&] { curve.InsertSetpoint(5, 0); }), outside);
  EXPECT_EQ(ErrorOf([&] { curve.DeleteSetpoint(4); }), outside);

  curve.SetSetpoints({1, 2});
  // Deleting from a two-setpoint curve would leave one, so it is refused. A one-setpoint list is
  // refused too, and the curve keeps {1, 2}.
  EXPECT_EQ(ErrorOf([&] { curve.DeleteSetpoint(0); }),
            "TCurve.DeleteSetpoint: Invalid curve: 1 setpoints, a curve has at least 2");
  EXPECT_EQ(ErrorOf([&] { curve.SetSetpoints({1}); }),
            "TCurve.SetSetpoints: Invalid curve: 1 setpoints, a curve has at least 2");
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{1, 2}));
}

TEST_F(Curves, TimeMustBeAboveZero) {
  TCurve curve(manager);
  // Zero, negative, NaN and infinite times are all refused, and the time stays at its default of 1
  // s.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
    EXPECT_EQ(ErrorOf([&] { curve.SetTime(bad); }).rfind("TCurve.SetTime: Invalid curve time: ", 0), 0u) << bad;
  EXPECT_EQ(curve.Time(), 1.0);
}

TEST_F(Curves, EveryChangeMarksTheCurveModified) {
  TCurve curve(manager);
  curve.SetModified(false);
  EXPECT_FALSE(curve.Changed());
  const std::function<void()> changes[] = {
      [&] { curve.SetName("A"); },      [&] { curve.SetTime(2); },     [&] { curve.AppendSetpoint(1); },
      [&] { curve.SetSetpoint(0, 5); }, [&] { curve.SetEndPoint(3); }, [&] { curve.SetSetpoints({1, 2, 3}); },
  };
  // Each change starts from an unmodified curve, so each one must set both Modified and Changed on
  // its own.
  for (const auto& change : changes) {
    curve.SetModified(false);
    change();
    EXPECT_TRUE(curve.Modified());
    EXPECT_TRUE(curve.Changed());
  }
}

TEST_F(Curves, StartAndEndPointFallBackOnTheSetpoints) {
  TCurve curve(manager);
  curve.SetSetpoints({4, 1, 6});
  // The start and end points fall back to the first and last setpoint until one of them is set
  // explicitly.
  EXPECT_EQ(curve.StartPoint(), 4);
  EXPECT_EQ(curve.EndPoint(), 6);
  curve.SetStartPoint(-2);
  EXPECT_EQ(curve.StartPoint(), -2);
  // A new curve's wizard info holds no "MaxSpeed", so reading the maximum speed throws.
  EXPECT_EQ(ErrorOf([&] { curve.MaxSpeed(); }), "TCurve.GetMaxSpeed: the curve's wizard has no \"MaxSpeed\"");
}

TEST_F(Curves, ThePersistentFormRestoresTheSameCurve) {
  const std::unique_ptr<TCurve> saved = Ramp(1.5, -2, 0.25, 7, "Lift");
  saved->SetCurveType("RotPosTime");
  TSLRef<TSLDictionary> info(new TSLDictionary(false)), data(new TSLDictionary(false));
  saved->SaveInfo(*info);
  saved->SaveData(*data);
  TSLObjectText text;
  // The info dictionary holds only the name, the type and the version.
  EXPECT_EQ(text.ObjectToText(info.get()), "[D /Name 'Lift' /Type 'NewCurve' /Version 3 ] ");
  EXPECT_EQ(data->GetIntegerWithName("XDimID"), 0);
  EXPECT_EQ(data->GetIntegerWithName("YDimID"), 0);

  // Through object text, as a configuration file keeps it.
  TSLRef<TSLDictionary> infoBack = Parse(text.ObjectToText(info.get()));
  TSLRef<TSLDictionary> dataBack = Parse(text.ObjectToText(data.get()));
  // The curve is restored from dictionaries parsed back from text, not from the ones saved.
  const std::unique_ptr<TCurve> restored = TCurve::CreateOpen(manager, *infoBack, *dataBack);
  EXPECT_EQ(restored->Name(), "Lift");
  EXPECT_EQ(restored->CurveType(), "RotPosTime");
  // Object text keeps 15 decimals.
  const auto same = [&](const std::vector<double>& values) {
    ASSERT_EQ(values.size(), saved->Setpoints().size());
    // A tolerance of 1e-14 allows for object text keeping 15 decimals.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], saved->Setpoints()[i], 1e-14) << i;
  };
  same(restored->Setpoints());
  EXPECT_EQ(restored->Time(), 0.25);
  EXPECT_EQ(text.ObjectToText(const_cast<TSLDictionary*>(&restored->WizardInfo())),
            text.ObjectToText(const_cast<TSLDictionary*>(&saved->WizardInfo())));
  // Recalculating with the restored wizard parameters must reproduce the saved ramp.
  restored->Calculate(7);
  same(restored->Setpoints());  // the restored wizard parameters compute the same

  // The saved copies are the curve's own no longer.
  saved->SetSetpoint(0, 99);
  // Changing the saved curve afterwards leaves the data dictionary's first value at 1.5.
  EXPECT_EQ(dynamic_cast<TSLArray*>(data->GetObjWithName("Data"))->GetRealAtIndex(0), 1.5);
}

// A version of 2, a type of 'Table', a missing type or a version given as text each give the same
// "unknown type or version" message. Broken records fail on their setpoints, their missing
// WizardInfo, or a zero time.
TEST_F(Curves, RestoringRefusesAnotherTypeOrVersionAndABrokenRecord) {
  const std::string data = "[D /CurveName 'A' /CurveType 'LinPosTime' /Data [A 0.0 1.0 ] /WizardInfo [D /Time 1.0 ] ]";
  struct Case {
    const char* info;
    std::string data;
    const char* message;
  };
  const std::string unknown = "TCurve.CreateOpen: unknown type or version!";
  const Case cases[] = {
      {"[D /Type 'NewCurve' /Version 2 /Name 'A' ]", data, unknown.c_str()},
      {"[D /Type 'Table' /Version 3 /Name 'A' ]", data, unknown.c_str()},
      {"[D /Version 3 /Name 'A' ]", data, unknown.c_str()},
      {"[D /Type 'NewCurve' /Version '3' ]", data, unknown.c_str()},
      {"[D /Type 'NewCurve' /Version 3 ]", "[D /CurveName 'A' /CurveType 'X' /Data [A 0.0 ] /WizardInfo [D ] ]",
       "TCurve.CreateOpen: Invalid curve: 1 setpoints, a curve has at least 2"},
      {"[D /Type 'NewCurve' /Version 3 ]", "[D /CurveName 'A' /CurveType 'X' /Data [A 0.0 'x' ] /WizardInfo [D ] ]",
       "TCurve.CreateOpen: setpoint 1 is not a number"},
      {"[D /Type 'NewCurve' /Version 3 ]", "[D /CurveName 'A' /CurveType 'X' /Data [A 0.0 1.0 ] ]",
       "TCurve.CreateOpen: the curve's \"WizardInfo\" is missing"},
      {"[D /Type 'NewCurve' /Version 3 ]",
       "[D /CurveName 'A' /CurveType 'X' /Data [A 0.0 1.0 ] /WizardInfo [D /Time 0.0 ] ]",
       "TCurve.CreateOpen: Invalid curve time: 0 s, it must be above 0"},
  };
  for (const Case& c : cases) {
    TSLRef<TSLDictionary> info = Parse(c.info), record = Parse(c.data);
    EXPECT_EQ(ErrorOf([&] { TCurve::CreateOpen(manager, *info, *record); }), c.message) << c.info << c.data;
  }
}

// An empty name becomes "Untitled", and a clash takes the lowest free " (n)". A trailing "
// (number)" and trailing spaces are dropped before that: "Lift (2)" becomes "Lift (3)", "Lift  "
// becomes "Lift (4)", and "Lift (7) " becomes "Lift (5)". Non-numeric brackets such as "(x)" are
// kept, and "lift" does not clash with "Lift".
TEST_F(Curves, NamesInAListAreUnique) {
  TDataObjectList<TCurve> list("TCurveService");
  const std::pair<const char*, const char*> cases[] = {
      {"", "Untitled"},         {"", "Untitled (2)"},     {"Lift", "Lift"},          {"Lift", "Lift (2)"},
      {"Lift (2)", "Lift (3)"}, {"Lift  ", "Lift (4)"},   {"Lift (7) ", "Lift (5)"}, {"Move (x)", "Move (x)"},
      {"Move ()", "Move ()"},   {" (3)", "Untitled (3)"}, {"lift", "lift"},
  };
  for (const auto& [wanted, given] : cases) {
    auto curve = std::make_unique<TCurve>(manager);
    curve->SetName(wanted);
    EXPECT_EQ(list.Append(std::move(curve)).Name(), given) << "'" << wanted << "'";
  }
  // At(2) is the curve named "Lift". Asking for "Lift (9)" strips back to "Lift", which is its own
  // name, so the name is kept.
  TCurve& lift = list.At(2);
  list.Rename(lift, "Lift (9)");
  EXPECT_EQ(lift.Name(), "Lift") << "a curve does not clash with itself";
  // Removing "Lift (2)" frees that number, so it is the first free one again.
  list.Remove(3);
  EXPECT_EQ(list.UniqueName("Lift"), "Lift (2)") << "the first free one";
  EXPECT_EQ(ErrorOf([&] { list.At(list.Count()); }), "TCurveService.GetObjectAtIndex: index out of bounds.");
}

TEST_F(Curves, JoiningSamplesAllCurvesAtOneSpacing) {
  // Each ramp runs 1 s with 5 setpoints, 0.25 s apart. 2 s at 0.25 s spacing gives 8 gaps, so 9
  // setpoints.
  const std::unique_ptr<TCurve> up = Ramp(0, 4, 1, 5), down = Ramp(4, 0, 1, 5);
  up->SetCurveType("SpeedTime");
  TCurveJoin join({up.get(), down.get()});
  EXPECT_TRUE(join.Questions().empty());
  EXPECT_EQ(join.Proposal(), 9);
  EXPECT_EQ(join.LengthQuestion(), "The proposed length for the curve is 9.");
  const std::unique_ptr<TCurve> joined = join.Join(manager, 9);
  EXPECT_EQ(joined->Setpoints(), (std::vector<double>{0, 1, 2, 3, 4, 3, 2, 1, 0}));
  EXPECT_EQ(joined->Time(), 2);
  // The joined curve takes the first curve's type, a Manual wizard, and an empty name.
  EXPECT_EQ(joined->CurveType(), "SpeedTime");
  EXPECT_EQ(joined->WizardInfo().GetStringWithName("Type"), "Manual");
  EXPECT_EQ(joined->WizardInfo().GetIntegerWithName("Version"), 1);
  EXPECT_EQ(joined->Name(), "");

  EXPECT_EQ(join.Join(manager, 4096)->SetpointCount(), 4096);
}

// A sample on the seam belongs to the next curve, also after a spacing
// that binary fractions do not hold exactly.
TEST_F(Curves, JoiningTakesTheSeamFromTheNextCurve) {
  const std::unique_ptr<TCurve> up = Ramp(0, 4, 1, 5), step = Ramp(10, 6, 1, 5);
  const TCurveJoin join({up.get(), step.get()});
  for (int n : {3, 11, 21, 31, 41, 101}) {
    const std::unique_ptr<TCurve> joined = join.Join(manager, n);
    ASSERT_EQ(joined->SetpointCount(), n) << n;
    for (int i = 0; i < n; ++i) {
      const double t = 2.0 * i / (n - 1);
      // With 2i < n − 1 the sample lies before the seam at t = 1 and follows the first ramp. For
      // odd n, the middle sample lies on the seam and must give 10 from the second ramp.
      ASSERT_NEAR(joined->Setpoint(i), 2 * i < n - 1 ? 4 * t : 10 - 4 * (t - 1), 1e-9) << n << " at " << i;
    }
  }
}

TEST_F(Curves, JoiningAsksAboutGapsAndKeepsToItsLimits) {
  // a ends at 1 but b starts at 2, which raises the only question. b ends at 3 where c starts, so
  // there is no question there. c spaces 2000 setpoints over 0.5 s, about 0.25 ms apart.
  const std::unique_ptr<TCurve> a = Ramp(0, 1, 1, 2), b = Ramp(2, 3, 1, 2), c = Ramp(3, 5, 0.5, 2000);
  TCurveJoin join({a.get(), b.get(), c.get()});
  EXPECT_EQ(
      join.Questions(),
      (std::vector<std::string>{"End point in curve 1 and start point in curve 2 are not the same. Proceed anyway?"}));
  EXPECT_EQ(join.Proposal(), 4096) << "the finest spacing, 0.25 ms over 2.5 s, is cut at 4096";
  // Three curves give a minimum of 4, and 4096 is the upper limit, so 3, 4097 and 0 are refused.
  EXPECT_EQ(join.MinLength(), 4);
  for (int n : {3, 4097, 0})
    EXPECT_EQ(ErrorOf([&] { join.Join(manager, n); }),
              "TCurveJoin.Join: Invalid curve: " + std::to_string(n) + " setpoints, joining 3 curves takes 4 to 4096");
  EXPECT_EQ(join.Join(manager, 4)->SetpointCount(), 4);

  // Coarse curves propose one setpoint per curve and one.
  const std::unique_ptr<TCurve> long1 = Ramp(0, 1, 10, 2), short1 = Ramp(1, 2, 1, 2);
  // The finest spacing is short1's 1 s, over 11 s in all. That gives 11 gaps, so 12 setpoints.
  EXPECT_EQ(TCurveJoin({long1.get(), short1.get()}).Proposal(), 12);
  EXPECT_EQ(ErrorOf([] { TCurveJoin({}); }), "TCurveJoin: no curves to join");
}

}  // namespace
