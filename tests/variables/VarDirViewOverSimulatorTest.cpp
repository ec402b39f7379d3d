// The section list's logic against the simulated drive: the generated
// sections listed, sections added and deleted as provider jobs, a refused
// name told to the list's window (or, once the list is gone, to the
// program), and a section opened through its node.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ModelItem.h"
#include "tests/variables/VariableSimKit.h"
#include "variables/VarDirViewModel.h"

namespace {

using Names = std::vector<std::string>;

class SectionList : public vartest::VariableDrive {
 protected:
  void SetUp() override {
    VariableDrive::SetUp();
    ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
    ASSERT_TRUE(Settle());
    model = std::make_unique<TVarDirViewModel>(Vars());
    model->AskName = [this](const std::string& title, const std::string&) {
      titles.push_back(title);
      return answer;
    };
    model->OnError = [this](const std::string& text) { errors.push_back(text); };
  }
  void TearDown() override {
    model.reset();
    VariableDrive::TearDown();
  }

  Names RowNames() const {
    Names names;
    for (const TVarDirRow& row : model->Rows()) names.push_back(row.Name);
    return names;
  }
  int RowOf(const std::string& name) const {
    const Names names = RowNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
  }
  // The job the action left with the provider, as "code text".
  std::string QueuedJob() {
    const auto& queued = Vars().Provider().Requests();
    if (queued.empty()) return "none";
    const auto* job = dynamic_cast<const TServiceJob*>(queued.back());
    return job == nullptr ? "a client" : std::to_string(job->Code) + " " + job->Text;
  }
  void Add(const std::string& name) {
    answer = name;
    model->Execute(TVarDirAction::Add);
  }

  std::unique_ptr<TVarDirViewModel> model;
  std::optional<std::string> answer;
  Names titles, errors;
};

TEST_F(SectionList, ListsTheGeneratedSectionsThatCannotBeDeleted) {
  Names expected;
  for (int i = 0; i < Vars().DirCount(); ++i) expected.push_back(Vars().GetDirName(i));
  ASSERT_GT(expected.size(), 1u);
  EXPECT_EQ(RowNames(), expected);
  for (const TVarDirRow& row : model->Rows()) {
    EXPECT_EQ(row.Attributes, "SP") << row.Name;
    EXPECT_EQ(row.Image, TVariableService::kImageIndex) << row.Name;
  }
  EXPECT_FALSE(model->Enabled(TVarDirAction::Delete)) << "nothing selected";
  model->Select(0);
  EXPECT_TRUE(model->Enabled(TVarDirAction::Select));
  EXPECT_FALSE(model->Enabled(TVarDirAction::Delete));
  model->Execute(TVarDirAction::Delete);
  EXPECT_EQ(QueuedJob(), "none");

  // Select opens the section's own node.
  TModelItem* opened = nullptr;
  model->OnOpen = [&](TModelItem& item) { opened = &item; };
  model->Select(1);
  model->Execute(TVarDirAction::Select);
  EXPECT_EQ(opened, Section(expected[1]).Item);
}

TEST_F(SectionList, AddsAndDeletesThroughProviderJobsAndFollowsOtherChanges) {
  const size_t generated = model->Rows().size();
  Add("Mine");
  EXPECT_EQ(titles, Names{"Create New Variable Section"});
  EXPECT_EQ(QueuedJob(), "2 Mine");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(model->Rows().size(), generated + 1);
  const int mine = RowOf("Mine");
  EXPECT_EQ(model->Selected(), mine) << "the new section is selected";
  EXPECT_EQ(model->Rows()[static_cast<size_t>(mine)].Attributes, "");
  EXPECT_TRUE(model->Enabled(TVarDirAction::Delete));

  answer = std::nullopt;
  model->Execute(TVarDirAction::Add);
  EXPECT_EQ(QueuedJob(), "none") << "a cancelled dialog asks for nothing";

  // A section made elsewhere shows with the service's next update.
  UserSection("Theirs");
  EXPECT_NE(RowOf("Theirs"), -1);
  EXPECT_EQ(model->Selected(), RowOf("Mine")) << "the selection stays on its section";

  model->Execute(TVarDirAction::Delete);
  EXPECT_EQ(QueuedJob(), "1 Mine");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(RowOf("Mine"), -1);
  EXPECT_EQ(Vars().FindDir("Mine"), nullptr);
  EXPECT_EQ(model->Selected(), RowOf("Theirs")) << "the row that took its place";
  EXPECT_TRUE(errors.empty()) << errors.front();

  // The list went (a logout) while its name dialog was open: nothing is asked.
  model->AskName = [this](const std::string&, const std::string&) {
    model.reset();
    return std::optional<std::string>("Late");
  };
  model->Execute(TVarDirAction::Add);
  EXPECT_EQ(QueuedJob(), "none");
}

TEST_F(SectionList, ATakenNameIsToldToTheListOrOnceItHasGoneToTheProgram) {
  UserSection("Mine");
  const std::string refused = "TVariableService.CreateDir: variable section with name 'Mine' allready exists";
  Add("Mine");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(errors, Names{refused});
  EXPECT_TRUE(shown.empty()) << shown.front();
  // A generated section's name is taken too.
  Add(Vars().GetDirName(0));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("'" + Vars().GetDirName(0) + "' allready exists"), std::string::npos);

  Add("Mine");
  model.reset();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown, Names{refused});
}

}  // namespace
