// Merging the large synced lists ("positions", "watched") against their base, as a sync run does
// on the UI thread, beside the same merge done with the JSON library's own ordered objects.
#include "services/sync/sync_merge.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace brintle;

namespace {

constexpr int kEntries = 20000;

// The keys rise with i and stay six digits long for the indexes used here, so they are distinct
// and their text order is also their number order.
std::string itemKey(int i)
{
    return "movie:" + std::to_string(100000 + i * 7);
}

// Three copies of one map: the base, this device's (a few changed, added and removed) and the
// server's (others changed and added).
struct MapSides {
    Json base, local, remote;
};

MapSides mapSides()
{
    Json base = Json::object();
    Json local = Json::object();
    Json remote = Json::object();
    // Filled through the member list: the object's own insert searches, which is what is measured.
    auto &b = base.get_ref<Json::object_t &>();
    auto &l = local.get_ref<Json::object_t &>();
    auto &r = remote.get_ref<Json::object_t &>();
    // For i = 50 the base holds 110 and this device 140, so the local change should survive; for i
    // = 70 only the server's value moves, from 130 to 220. Every 350th key changes on both sides:
    // i = 0 has 60, 90 and 150. Keys with i % 100 == 1 are missing on this device, and none of
    // them is also changed on the server, since multiples of 70 end in 0.
    for (int i = 0; i < kEntries; ++i) {
        const double seconds = 60.0 + i % 5000;
        b.emplace_back(itemKey(i), seconds);
        if (i % 100 != 1)
            l.emplace_back(itemKey(i), i % 50 == 0 ? seconds + 30 : seconds);
        r.emplace_back(itemKey(i), i % 70 == 0 ? seconds + 90 : seconds);
    }
    // The offset of 200 keeps the additions apart: this device gets indexes 20000 to 20199 and the
    // server 20200 to 20399.
    for (int i = kEntries; i < kEntries + 200; ++i) {
        l.emplace_back(itemKey(i), 10.0);
        r.emplace_back(itemKey(i + 200), 20.0);
    }
    // Each side becomes a JSON string holding the object's text, which is the form the naive merge
    // parses and the form in which "positions" is stored.
    return {Json(base.dump()), Json(local.dump()), Json(remote.dump())};
}

struct SetSides {
    Json base, local, remote;
};

SetSides setSides()
{
    Json base = Json::array();
    Json local = Json::array();
    Json remote = Json::array();
    for (int i = 0; i < kEntries; ++i) {
        base.push_back(itemKey(i));
        if (i % 100 != 1)
            local.push_back(itemKey(i));
        // Removals on the two sides never meet: this device drops indexes ending in 1, the server
        // drops indexes ending in 3.
        if (i % 70 != 3)
            remote.push_back(itemKey(i));
    }
    for (int i = kEntries; i < kEntries + 200; ++i) {
        local.push_back(itemKey(i));
        remote.push_back(itemKey(i + 200));
    }
    return {base, local, remote};
}

// The merge written directly over the library's ordered objects and plain lists.
Json naiveMapMerge(const Json &base, const Json &local, const Json &remote)
{
    const Json mine = Json::parse(local.get<std::string>());
    const Json agreed = Json::parse(base.get<std::string>());
    // Starting from the server's copy keeps its key order and its values wherever this device
    // changed nothing.
    Json merged = Json::parse(remote.get<std::string>());
    for (const auto &[name, value] : mine.items()) {
        // A key counts as changed here if the base lacks it or its value prints differently. It
        // then overwrites the server's value, so for i = 0 the result is 90, not 150. Each lookup
        // walks the ordered object's entries from the start, which makes the whole merge
        // quadratic.
        const auto was = agreed.find(name);
        if (was == agreed.end() || was->dump() != value.dump())
            merged[name] = value;
    }
    // A key in the base but not on this device was removed here, and is erased whatever the server
    // holds for it. Erasing a key the server lacks does nothing.
    for (const auto &[name, value] : agreed.items())
        if (!mine.contains(name))
            merged.erase(name);
    return merged.dump();
}

// Server members come first in their own order, then this device's additions. With base a b c,
// local a c d and remote a b e, removedHere is b and the result is a e d.
Json naiveSetMerge(const Json &base, const Json &local, const Json &remote)
{
    const auto mine = local.get<std::vector<std::string>>();
    const auto theirs = remote.get<std::vector<std::string>>();
    const auto agreed = base.get<std::vector<std::string>>();
    const auto holds = [](const std::vector<std::string> &list, const std::string &text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    std::vector<std::string> removedHere;
    for (const auto &member : agreed)
        if (!holds(mine, member))
            removedHere.push_back(member);
    std::vector<std::string> out;
    for (const auto &member : theirs)
        if (!holds(removedHere, member))
            out.push_back(member);
    // The check against the base keeps c from coming back after the server removed it; the check
    // against the output avoids a duplicate when both sides added the same member.
    for (const auto &member : mine)
        if (!holds(agreed, member) && !holds(out, member))
            out.push_back(member);
    return out;
}

void BM_MapMerge(benchmark::State &state)
{
    const MapSides sides = mapSides();
    // Runs once per call, before timing starts. The results are compared as text, so key order and
    // number format must match as well as the values. On a mismatch the timed loop runs no
    // iterations.
    if (mergeValue(SyncKind::map, "positions", sides.base, true, sides.local, sides.remote)
        != naiveMapMerge(sides.base, sides.local, sides.remote))
        state.SkipWithError("the two merges disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeValue(SyncKind::map, "positions", sides.base, true, sides.local, sides.remote));
}

void BM_MapMergeNaive(benchmark::State &state)
{
    const MapSides sides = mapSides();
    for (auto _ : state)
        benchmark::DoNotOptimize(naiveMapMerge(sides.base, sides.local, sides.remote));
}

// The engine asks after each merge whether anything changed.
void BM_MapSame(benchmark::State &state)
{
    const MapSides sides = mapSides();
    for (auto _ : state)
        benchmark::DoNotOptimize(sameValue(SyncKind::map, "positions", sides.local, sides.remote));
}

void BM_SetMerge(benchmark::State &state)
{
    const SetSides sides = setSides();
    // Arrays compare element by element, so the two merges must also agree on the order of
    // members.
    if (mergeValue(SyncKind::set, "watched", sides.base, true, sides.local, sides.remote)
        != naiveSetMerge(sides.base, sides.local, sides.remote))
        state.SkipWithError("the two merges disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeValue(SyncKind::set, "watched", sides.base, true, sides.local, sides.remote));
}

void BM_SetMergeNaive(benchmark::State &state)
{
    const SetSides sides = setSides();
    for (auto _ : state)
        benchmark::DoNotOptimize(naiveSetMerge(sides.base, sides.local, sides.remote));
}

} // namespace

BENCHMARK(BM_MapMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapMergeNaive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetMergeNaive)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
