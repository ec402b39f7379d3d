// Host classes loaded from libraries by a script, beside the classes the
// program announces.
#include <gtest/gtest.h>

#include "tests/script/host/HostFilesKit.h"

namespace {

using LoadClassTest = HostFilesTest;

std::string Load(const std::string& library) { return "'" + library + "' loadclass "; }

TEST_F(LoadClassTest, ScriptLoadsALibraryClassCallsItAndItsInstancesAreFreed) {
  // Live counts the library's instances: a popped one and a replaced one are gone.
  EXPECT_EQ(Run(Load(SL_COUNTER_CLASS) + "Counter /c exch def 5 c.Add 7 c.Add c.Total c.Live "
                                         "Counter pop c.Live /c 0 def Counter /d exch def d.Live"),
            "12 1 1 1");
  EXPECT_TRUE(Storage().IsScriptClassAnnounced("Counter"));
  // A method kept beyond its instance refuses to run.
  EXPECT_EQ(Caught(Load(SL_COUNTER_CLASS) + "Counter /Total get /total exch def total"), "object instance destroyed");
}

TEST_F(LoadClassTest, ALibraryClassNamedLikeAnAnnouncedOneLeavesTheProgramsClass) {
  EXPECT_EQ(Run(Load(SL_COUNTER_CLASS) + "/t Timer def t.IsExpired 1 t.Start t /Live known"), "#1 #0");
}

TEST_F(LoadClassTest, MissingLibrariesAndEntryPointsAreCatchableErrors) {
  EXPECT_EQ(Caught(Load("nolib")), "LoadScriptClass: DLL with name 'nolib' not found");
  EXPECT_EQ(Caught(Load(SL_LIB_WITHOUT_GETCLASSNAME)), std::string("LoadScriptClass: Unable to find function "
                                                                    "'GetClassName' in DLL with name '") +
                                                            SL_LIB_WITHOUT_GETCLASSNAME + "'");
  EXPECT_EQ(Caught(Load(SL_LIB_WITHOUT_EXECUTEMETHOD)),
            std::string("TDLLScriptClass.Create: function with name 'ExecuteMethod' in DLL '") +
                SL_LIB_WITHOUT_EXECUTEMETHOD + "' not found");
  EXPECT_FALSE(Storage().IsScriptClassAnnounced("Partial"));
  EXPECT_EQ(Caught("1 loadclass"), "TSLLoadClassProcedure.Execute: invalid typecast (TSLLongint is not a TSLString)");
}

}  // namespace
