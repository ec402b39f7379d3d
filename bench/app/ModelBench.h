#pragma once
// The module tree's refresh cost with a given tree control: a model of about
// 10,000 items, every node open, refreshed after a full rebuild, after every
// caption changed, and after small changes of 1 to 1,000 items. Shared by
// bench_model (in-memory tree) and bench_model_ui (Qt tree, offscreen).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Stats.h"
#include "app/model/EntryManager.h"
#include "app/model/ModelManager.h"
#include "app/ports/UiPorts.h"
#include "runtime/MxScheduler.h"

namespace bench {

constexpr double kGoalFullRefreshMs = 50;
// A change of k items may cost what a refresh that changes nothing costs,
// plus this many times a full refresh's share of k items.
constexpr double kProportionFactor = 4;

struct SilentNotifier : IUserNotifier {
  void Message(std::string_view, MsgKind) override {}
  void Beep() override {}
};

// 10 devices x 10 sections x 99 items, with the root: 10,011 items.
struct ModelOfTenThousand {
  explicit ModelOfTenThousand(TMxScheduler& scheduler) : model(scheduler) {
    TModelUpdate batch(model);
    model.Root().SetCaption("Project");
    for (int d = 0; d < 10; ++d) {
      TModelItem& device = Add(model.Root(), "Drive " + std::to_string(d));
      for (int s = 0; s < 10; ++s) {
        TModelItem& section = Add(device, "Section " + std::to_string(s));
        sections.push_back(&section);
        for (int i = 0; i < 99; ++i) leaves.push_back(&Add(section, "Variable " + std::to_string(i)));
      }
    }
  }
  TModelItem& Add(TModelItem& parent, const std::string& caption) {
    TModelItem& item = model.CreateItem();
    item.SetCaption(caption);
    item.SetImageIndex(35);
    parent.AddChild(item);
    return item;
  }

  TModelManager model;
  std::vector<TModelItem*> sections;
  std::vector<TModelItem*> leaves;
};

inline double ElapsedUs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

// Opens every node, as a user clicking through the whole tree would.
inline void OpenAll(ITreeControl& tree, TTreeNode node) {
  tree.Expand(node);
  for (int i = 0; i < tree.ChildCount(node); ++i) OpenAll(tree, tree.Child(node, i));
}

// Median microseconds of the refresh after `change` (one batch), with
// `settle` (the toolkit's own layout and paint).
inline double RefreshUs(ModelOfTenThousand& m, const std::function<void(int round)>& change,
                        const std::function<void()>& settle, int rounds) {
  std::vector<double> samples;
  for (int round = 0; round < rounds; ++round) {
    {
      TModelUpdate batch(m.model);
      change(round);
    }
    const auto start = std::chrono::steady_clock::now();
    m.model.Refresh();
    settle();
    samples.push_back(ElapsedUs(start));
  }
  return Summarize(samples).median;
}

inline void RunModelBench(const char* treeName, ITreeControl& tree, const std::function<void()>& settle) {
  TMxScheduler scheduler;
  ModelOfTenThousand m(scheduler);
  m.model.Refresh();
  SilentNotifier notifier;
  TEntryManager binding(m.model, tree, notifier);
  const auto openStart = std::chrono::steady_clock::now();
  OpenAll(tree, tree.TopNode());
  settle();
  const double openMs = ElapsedUs(openStart) / 1000.0;
  tree.Select(tree.Child(tree.Child(tree.Child(tree.TopNode(), 3), 4), 50));
  const size_t items = m.model.ItemCount();
  std::printf("%s tree, %zu items, all %zu entries open (opening them all took %.1f ms):\n", treeName, items,
              binding.EntryCount(), openMs);

  // Every node of the tree is made anew: the root's children changed.
  const double fullMs = RefreshUs(
                            m,
                            [&](int) {
                              TModelItem& probe = m.model.CreateItem();
                              m.model.Root().AddChild(probe);
                              m.model.Root().RemoveChild(probe);
                            },
                            settle, 7) /
                        1000.0;
  std::printf("  full refresh, every node rebuilt:       %9.2f ms  (goal <= %.0f ms)  %s\n", fullMs,
              kGoalFullRefreshMs, Verdict(fullMs <= kGoalFullRefreshMs));
  const double captionsMs =
      RefreshUs(
          m,
          [&](int round) {
            for (TModelItem* leaf : m.leaves) leaf->SetCaption(leaf->Caption().substr(0, 12) + std::to_string(round));
          },
          settle, 7) /
      1000.0;
  std::printf("  full refresh, every caption changed:    %9.2f ms  (goal <= %.0f ms)  %s\n", captionsMs,
              kGoalFullRefreshMs, Verdict(captionsMs <= kGoalFullRefreshMs));

  // Small changes, spread over the tree, against a refresh that changes
  // nothing (the walk down to one item, and the toolkit's paint).
  const double emptyUs = RefreshUs(m, [&](int) { m.leaves[0]->SetCaption(m.leaves[0]->Caption()); }, settle, 21);
  const double perItemFullUs = fullMs * 1000.0 / static_cast<double>(items);
  std::printf("  refresh that changes nothing:           %9.1f us\n", emptyUs);
  for (int changed : {1, 10, 100, 1000}) {
    const size_t stride = m.leaves.size() / static_cast<size_t>(changed);
    const double us = RefreshUs(
        m,
        [&](int round) {
          for (int k = 0; k < changed; ++k) m.leaves[static_cast<size_t>(k) * stride]->SetImageIndex(round % 2 ? 27 : 18);
        },
        settle, 21);
    const double allowedUs = emptyUs + kProportionFactor * perItemFullUs * changed;
    std::printf("  %4d images changed:                     %9.1f us  (%.2f us per item; goal <= %.0f us)  %s\n",
                changed, us, (us - emptyUs) / changed, allowedUs, Verdict(us <= allowedUs));
  }
  const double insertUs = RefreshUs(
      m,
      [&](int round) { m.Add(*m.sections[static_cast<size_t>(round) % m.sections.size()], "New"); }, settle, 21);
  const double allowedInsertUs = emptyUs + kProportionFactor * perItemFullUs * 100;
  std::printf("  one item inserted, its ~100 siblings rebuilt: %7.1f us  (goal <= %.0f us)  %s\n", insertUs,
              allowedInsertUs, Verdict(insertUs <= allowedInsertUs));
}

}  // namespace bench
