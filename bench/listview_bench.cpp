// The heap a report list view's items cost, filled the way the main window reads the sample
// log: 65535 items, each inserted at the top inside Items->BeginUpdate / EndUpdate, with a
// date caption, a ticked check box, Data pointing to a 16-byte record (freed by OnDeletion)
// and four sub-items added inside SubItems->BeginUpdate / EndUpdate.
// Prints the fill time per item and bytes_per_item: the heap in use (mallinfo2) after the
// fill less before it, over the item count. That is everything an item costs: the item, its
// texts, the record, its slot in the list and the allocator's own overhead (target: at most
// 250 bytes). The argument is the length of the product description (the longest is 21).
// The list has no window: its view keeps nothing per item (bench_log_bench measures the
// whole program's resident memory).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "ComCtrls.hpp"
#include "Main.h"
#include "Records.h"

namespace {

constexpr int kItems = 65535;

size_t HeapInUse() { return mallinfo2().uordblks; }

void Fill(TListView& List, int DescriptionLength) {
  const TDateTime start = EncodeDate(2026, 12, 8) + EncodeTime(14, 5, 9, 0);
  List.Items->BeginUpdate();
  for (int i = 0; i < kItems; ++i) {
    auto* record = new TLogSample{};
    record->Time = static_cast<uint32_t>(i) * 60;
    record->O2 = 20.9f - static_cast<float>(i % 50) * 0.1f;
    record->CO2 = 0.5f + static_cast<float>(i % 30) * 0.1f;
    TListItem* item = List.Items->Insert(0);
    item->Data = record;
    item->SetCaption(FormatDateTime("ddd d-mmm-yyyy hh:nn:ss", start + i / 1440.0));
    item->SetChecked(true);
    TStrings* sub = item->SubItems;
    sub->BeginUpdate();
    std::string description = "Product " + std::to_string(i % 200 + 1);
    description.resize(static_cast<size_t>(DescriptionLength), 'x');
    sub->Add(AnsiString(description));
    sub->Add(IntToStr(i % 10 + 1) + " / " + IntToStr(10));
    sub->Add(FormatOxygen(record->O2));
    sub->Add(FormatCarbonDioxide(record->CO2));
    sub->EndUpdate();
  }
  List.Items->EndUpdate();
}

void BM_FillLogList(benchmark::State& state) {
  const int descriptionLength = static_cast<int>(state.range(0));
  double bytesPerItem = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* list = new TListView(nullptr);
    list->SetViewStyle(vsReport);
    list->SetCheckboxes(true);
    list->OnDeletion = [](TObject*, TListItem* Item) { delete static_cast<TLogSample*>(Item->Data); };
    const size_t before = HeapInUse();
    state.ResumeTiming();

    Fill(*list, descriptionLength);

    state.PauseTiming();
    bytesPerItem = static_cast<double>(HeapInUse() - before) / kItems;
    delete list;
    state.ResumeTiming();
  }
  state.counters["bytes_per_item"] = bytesPerItem;
  state.counters["us_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kItems,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillLogList)->Arg(12)->Arg(21)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
