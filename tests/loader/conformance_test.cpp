// The conformance set that `kalu7_host validate` runs on any module, run here
// in-process on this project's module: every case must find one of the
// answers it accepts, and no load may leave a file open.
#include <set>

#include "validator/conformance.h"
#include "tests/loader/loader_fixture.h"

namespace kalu7::testing {
namespace {

namespace conformance = validator::conformance;

class ConformanceTest : public LoaderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ConformanceTest, TheModuleGivesAnAcceptedAnswerToEveryLoad) {
  const conformance::Case *c = conformance::find_case(GetParam());
  ASSERT_NE(c, nullptr);
  // The cases name their files relative to the folder they are written in.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const int fds_before = open_descriptor_count();
  const std::string why = conformance::run_case(gif_server(), *c);
  const int fds_after = open_descriptor_count();
  std::filesystem::current_path(old);
  EXPECT_EQ(why, "") << c->summary;
  EXPECT_EQ(fds_after, fds_before) << "the case's loads left a file open";
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const conformance::Case &c : conformance::cases()) names.push_back(c.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConformanceTest, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string name = info.param;
                           for (char &ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(ConformanceSet, NamesAreUniqueAndEveryCaseHasLoads) {
  std::set<std::string> seen;
  for (const conformance::Case &c : conformance::cases()) {
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    EXPECT_FALSE(c.summary.empty()) << c.name;
  }
  EXPECT_EQ(conformance::find_case("no-such-case"), nullptr);
}

// The answers themselves, on records made by hand: a correct answer passes,
// and each kind of fault is caught with a reason that names it.
TEST(ConformanceAnswers, CatchEachKindOfFault) {
  gifwrite::GifDescription gif;
  gif.screen_width = 2;
  gif.screen_height = 2;
  gif.global_map = {{1, 2, 3}, {4, 5, 6}};
  gif.frames.push_back(gifwrite::solid_frame(2, 2, 1));
  gif.frames[0].pixels = {0, 1, 1, 0};
  host::LoadRecord good;
  good.activate_return = 0;
  good.result = 0;
  good.sink_requested = true;
  good.sink_ended = true;
  good.width = 2;
  good.height = 2;
  good.aspect = "1";
  good.palette_size = "2";
  good.rows = {{0, 1}, {1, 0}};
  good.transcript = {"begin_image 2",
                     "set_dimensions 2 2",
                     "set_parameter 1 1",
                     "set_parameter 2 2",
                     "set_palette_entry 0 010203",
                     "set_palette_entry 1 040506",
                     "put_row 0 0001",
                     "put_row 1 0100",
                     "finish 0",
                     "end_image"};
  const conformance::Outcome delivered = conformance::delivered(gif);
  EXPECT_EQ(delivered.mismatch(good), "");
  EXPECT_NE(conformance::refused().mismatch(good), "");

  host::LoadRecord swapped = good;
  std::swap(swapped.transcript[6], swapped.transcript[7]);
  EXPECT_EQ(delivered.mismatch(swapped), "sink call 7: expected \"put_row 0 0001\", got \"put_row 1 0100\"");
  host::LoadRecord short_palette = good;
  short_palette.transcript.erase(short_palette.transcript.begin() + 5);
  EXPECT_EQ(delivered.mismatch(short_palette),
            "sink call 6: expected \"set_palette_entry 1 040506\", got \"put_row 0 0001\"");
  host::LoadRecord not_ended = good;
  not_ended.transcript.pop_back();
  EXPECT_EQ(delivered.mismatch(not_ended), "9 sink calls where 10 were expected; the first missing is \"end_image\"");
  host::LoadRecord wrong_row = good;
  wrong_row.rows[1][1] = 3;
  EXPECT_EQ(delivered.mismatch(wrong_row), "row 1 differs at byte 1");
  host::LoadRecord ignored = good;
  ignored.result = 0;
  EXPECT_EQ(conformance::delivered(gif, 7).mismatch(ignored), "result 0 where finish returned 7");
  host::LoadRecord returned = good;
  returned.activate_return = 1;
  EXPECT_EQ(delivered.mismatch(returned), "the activation returned 1, not 0");

  host::LoadRecord refusal;
  refusal.activate_return = 0;
  refusal.result = 1;
  EXPECT_EQ(conformance::refused().mismatch(refusal), "");
  refusal.result = 0;
  EXPECT_EQ(conformance::refused().mismatch(refusal), "result 0 for a refused file, not 1");

  host::LoadRecord no_sink;
  no_sink.activate_return = 0;
  no_sink.result = 1;
  no_sink.sink_requested = true;
  no_sink.transcript = {"begin_image 2"};
  EXPECT_EQ(conformance::no_sink_delivered().mismatch(no_sink), "");
  no_sink.transcript.push_back("end_image <null>");
  EXPECT_EQ(conformance::no_sink_delivered().mismatch(no_sink), "");
  no_sink.result = 0;
  EXPECT_NE(conformance::no_sink_delivered().mismatch(no_sink), "");
}

TEST(ConformanceAnswers, ZeroHeightAcceptsTheTextsOfCLibraries) {
  gifwrite::LastImage empty;
  empty.map = {{0, 0, 0}, {0, 0, 0}};
  host::LoadRecord r;
  r.activate_return = 0;
  r.result = 0;
  r.sink_requested = true;
  for (const char *nan : {"nan", "-nan", "NaN", "-nan(ind)", "1.#QNAN"}) {
    r.transcript = {"begin_image 2", "set_dimensions 0 0", std::string("set_parameter 1 ") + nan, "set_parameter 2 2",
                    "set_palette_entry 0 000000", "set_palette_entry 1 000000", "finish 0", "end_image"};
    EXPECT_EQ(conformance::delivered(empty).mismatch(r), "") << nan;
  }
  r.transcript[2] = "set_parameter 1 0";
  EXPECT_NE(conformance::delivered(empty).mismatch(r), "");
  empty.width = 3;
  r.transcript[1] = "set_dimensions 3 0";
  for (const char *inf : {"inf", "infinity", "INF"}) {
    r.transcript[2] = std::string("set_parameter 1 ") + inf;
    EXPECT_EQ(conformance::delivered(empty).mismatch(r), "") << inf;
  }
  r.transcript[2] = "set_parameter 1 nan";
  EXPECT_NE(conformance::delivered(empty).mismatch(r), "");
}

}  // namespace
}  // namespace kalu7::testing
