// The module's texts do not depend on the floating-point environment of the
// host's thread, and a load leaves that environment as it found it.
//
// A host may run its threads with another rounding direction, flush-to-zero,
// denormals-are-zero or exceptions unmasked. Each load below runs in such an
// environment, set the way a host sets it, and its whole transcript (and the
// rows and palette behind it) must equal that of the same file loaded in the
// default environment; afterwards the control settings must be the host's
// again, a status flag the host had raised still raised, and no x87
// exception left pending. The files are sizes whose aspect text changes when
// the quotient or printf's rounding of it follow the thread's rounding
// direction, the degenerate sizes whose quotient is not finite (and traps
// once exceptions are unmasked), and the shared corpus when it is present.
#include <cfenv>
#include <filesystem>
#include <functional>

#include "tests/loader/corpus.h"
#include "tests/loader/loader_fixture.h"

#if defined(__x86_64__) || defined(_M_X64) || (defined(__i386__) && defined(__SSE__))
#define KALU7_TEST_X86 1
#include <xmmintrin.h>
#endif

namespace kalu7::testing {
namespace {

namespace fs = std::filesystem;
using gifwrite::Frame;
using gifwrite::GifDescription;

// ---- The host's floating-point environment ---------------------------------

#if KALU7_TEST_X86
constexpr uint32_t kMxcsrFlags = 0x003f;
constexpr uint32_t kMxcsrMasks = 0x1f80;
constexpr uint32_t kMxcsrRounding = 0x6000;
constexpr uint32_t kMxcsrUpward = 0x4000;
constexpr uint32_t kMxcsrDaz = 0x0040;
constexpr uint32_t kMxcsrFtz = 0x8000;
constexpr uint32_t kMxcsrUnderflowFlag = 0x0010;
constexpr uint16_t kX87Masks = 0x003f;
constexpr uint16_t kX87Rounding = 0x0c00;
constexpr uint16_t kX87Upward = 0x0800;

// What a load must leave as it found it: the control settings of both units
// (status flags aside), and the flags, which may only gain bits.
struct Control {
  uint32_t mxcsr = 0;
  uint16_t x87_control = 0;
  uint16_t x87_status = 0;
};

Control read_control() {
  Control c;
  c.mxcsr = _mm_getcsr();
  __asm__ __volatile__("fnstcw %0" : "=m"(c.x87_control));
  __asm__ __volatile__("fnstsw %0" : "=m"(c.x87_status));
  return c;
}

void write_mxcsr(uint32_t value) { _mm_setcsr(value); }
void write_x87_control(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value)); }
void clear_x87_flags() { __asm__ __volatile__("fnclex"); }

std::string describe(const Control &c) {
  char text[96];
  std::snprintf(text, sizeof text, "MXCSR 0x%04x, x87 control 0x%04x, x87 status 0x%04x", static_cast<unsigned>(c.mxcsr),
                static_cast<unsigned>(c.x87_control), static_cast<unsigned>(c.x87_status));
  return text;
}

// Empty when `after` is what a load may leave behind `before`.
std::string control_change(const Control &before, const Control &after) {
  if ((after.mxcsr & ~kMxcsrFlags) != (before.mxcsr & ~kMxcsrFlags) || after.x87_control != before.x87_control) {
    return "control changed: " + describe(before) + " became " + describe(after);
  }
  if ((before.mxcsr & kMxcsrFlags & ~after.mxcsr) != 0) {
    return "a status flag the host had raised was cleared: " + describe(before) + " became " + describe(after);
  }
  // An x87 flag whose exception is unmasked would trap at the host's next x87
  // instruction.
  if ((after.x87_status & kX87Masks & ~after.x87_control) != 0) {
    return "an unmasked x87 exception is left pending: " + describe(after);
  }
  return "";
}
#else
// Elsewhere the test sees what <cfenv> shows: the rounding direction.
struct Control {
  int rounding = FE_TONEAREST;
};
Control read_control() { return Control{std::fegetround()}; }
std::string control_change(const Control &before, const Control &after) {
  if (before.rounding == after.rounding) return "";
  return "rounding direction changed from " + std::to_string(before.rounding) + " to " +
         std::to_string(after.rounding);
}
#endif

// One environment a host may run its thread in. `set` starts from the
// default one (restored before each call).
struct Environment {
  const char *name;
  std::function<void()> set;
  bool rounds_arithmetic = false;  // the thread's own arithmetic rounds otherwise
};

void set_rounding(int direction) { ASSERT_EQ(std::fesetround(direction), 0); }

std::vector<Environment> environments() {
  std::vector<Environment> envs = {
      {"FE_UPWARD", [] { set_rounding(FE_UPWARD); }, true},
      {"FE_DOWNWARD", [] { set_rounding(FE_DOWNWARD); }, true},
      {"FE_TOWARDZERO", [] { set_rounding(FE_TOWARDZERO); }, true},
  };
#if KALU7_TEST_X86
  // A host that writes one unit's control register directly changes only
  // that unit: the SSE unit does the module's arithmetic, the C library's
  // formatting reads the x87 rounding bits (glibc).
  envs.push_back({"upward, MXCSR only", [] { write_mxcsr((_mm_getcsr() & ~kMxcsrRounding) | kMxcsrUpward); }, true});
  envs.push_back({"upward, x87 control word only",
                  [] { write_x87_control(static_cast<uint16_t>((read_control().x87_control & ~kX87Rounding) | kX87Upward)); }});
  envs.push_back({"FTZ", [] { write_mxcsr(_mm_getcsr() | kMxcsrFtz); }});
  envs.push_back({"DAZ", [] { write_mxcsr(_mm_getcsr() | kMxcsrDaz); }});
  envs.push_back({"FTZ+DAZ", [] { write_mxcsr(_mm_getcsr() | kMxcsrFtz | kMxcsrDaz); }});
  envs.push_back({"exceptions unmasked", [] {
                    write_mxcsr(_mm_getcsr() & ~kMxcsrMasks);
                    write_x87_control(static_cast<uint16_t>(read_control().x87_control & ~kX87Masks));
                  }});
  envs.push_back({"toward zero, FTZ+DAZ, exceptions unmasked", [] {
                    set_rounding(FE_TOWARDZERO);
                    write_mxcsr((_mm_getcsr() | kMxcsrFtz | kMxcsrDaz) & ~kMxcsrMasks);
                    write_x87_control(static_cast<uint16_t>(read_control().x87_control & ~kX87Masks));
                  }});
#endif
  return envs;
}

// The thread's environment as the test program started with it, the
// default one.
const Control &default_control() {
  static const Control c = read_control();
  return c;
}

void restore_default() {
#if KALU7_TEST_X86
  write_mxcsr(default_control().mxcsr & ~kMxcsrFlags);
  clear_x87_flags();
  write_x87_control(default_control().x87_control);
#else
  std::fesetround(default_control().rounding);
#endif
}

// Switches to env, with the underflow flag raised as a host's earlier work
// might have left it (it must still be raised afterwards); nothing else
// runs in between.
void enter(const Environment &env) {
  restore_default();
  env.set();
#if KALU7_TEST_X86
  write_mxcsr(_mm_getcsr() | kMxcsrUnderflowFlag);
#endif
}

// ---- Loads ------------------------------------------------------------------

struct EnvLoad {
  host::LoadRecord record;
  std::string env_change;  // empty when the environment came back as it was
};

// One load of `file` in env. The host's side of the load (the recording
// sink) does no floating-point arithmetic, so it runs in env as well.
EnvLoad load_in(const Environment *env, const std::string &file) {
  if (env != nullptr) enter(*env);
  const Control before = read_control();
  EnvLoad l;
  l.record = host::load_with_recording(gif_server(), file);
  const Control after = read_control();
  restore_default();
  l.env_change = control_change(before, after);
  return l;
}

// The first line where two transcripts differ, or empty.
std::string first_difference(const std::vector<std::string> &expected, const std::vector<std::string> &got) {
  const size_t n = std::max(expected.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string e = i < expected.size() ? expected[i] : "<none>";
    const std::string g = i < got.size() ? got[i] : "<none>";
    if (e != g) return "line " + std::to_string(i) + ": expected \"" + e + "\", got \"" + g + "\"";
  }
  return "";
}

// Loads every file in the default environment, then in each environment,
// and compares. Returns the number of loads compared.
int expect_same_in_every_environment(const std::vector<std::string> &files) {
  restore_default();
  std::vector<host::LoadRecord> reference;
  for (const std::string &file : files) {
    EnvLoad l = load_in(nullptr, file);
    EXPECT_EQ(l.env_change, "") << file << " in the default environment";
    EXPECT_TRUE(l.record.violations.empty()) << file << ": " << l.record.violations.front();
    reference.push_back(std::move(l.record));
  }
  int compared = 0;
  for (const Environment &env : environments()) {
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i] + " in " + env.name);
      const EnvLoad l = load_in(&env, files[i]);
      const host::LoadRecord &want = reference[i];
      EXPECT_EQ(l.env_change, "");
      EXPECT_EQ(l.record.activate_return, want.activate_return);
      EXPECT_EQ(l.record.result, want.result);
      EXPECT_EQ(first_difference(want.transcript, l.record.transcript), "");
      EXPECT_TRUE(l.record.rows == want.rows) << "the rows differ";
      EXPECT_TRUE(l.record.palette == want.palette) << "the palette differs";
      ++compared;
    }
  }
  return compared;
}

// ---- Files ------------------------------------------------------------------

struct Size {
  int width, height;
};

// Sizes whose "%g" of width / height changes with the rounding direction:
// 320 x 240 ("1.33334" upward through printf's rounding), 1 x 5 ("0.200001"
// upward, "0.199999" downward and toward zero), 1 x 6, 1 x 10, 1 x 3, 2 x 3;
// 1 x 107 and 1 x 195 change through the quotient alone (its last bit moves
// the sixth digit). 0 x 3 gives 0; 3 x 0 and 0 x 0 have quotients that are
// not finite, which trap once exceptions are unmasked.
constexpr Size kSizes[] = {{320, 240}, {1, 5}, {1, 6}, {1, 10}, {1, 3},   {2, 3}, {1, 107},
                           {1, 195},   {3, 2}, {7, 1}, {0, 3},  {3, 0},   {0, 0}};

// The aspect text a host computing the quotient itself would get in the
// current environment.
std::string host_aspect_text(int width, int height) {
  volatile float w = static_cast<float>(width);
  volatile float h = static_cast<float>(height);
  const float q = w / h;
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(q));
  return text;
}

class FloatEnvTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    (void)default_control();
  }
  void TearDown() override {
    restore_default();
    LoaderTest::TearDown();
  }

  // One file of each size (a 16-entry grey map, a pattern), then two more:
  // an interlaced 640 x 480 last frame with a 256-entry local map after a
  // frame of another size, and a 3 x 0 frame as the last image.
  std::vector<std::string> sized_files() const {
    std::vector<std::string> files;
    for (const Size &s : kSizes) {
      if (s.height == 0 && s.width != 0) continue;  // built below
      GifDescription gif;
      gif.screen_width = s.width;
      gif.screen_height = s.height;
      gif.global_map = gifwrite::grey_ramp(16);
      if (s.width != 0 || s.height != 0) {
        gif.frames.push_back(gifwrite::pattern_frame(s.width, s.height, static_cast<unsigned>(s.width + s.height)));
      }
      files.push_back(write("size-" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".gif", gif));
    }
    GifDescription anim;
    anim.screen_width = 640;
    anim.screen_height = 480;
    anim.global_map = gifwrite::grey_ramp(4);
    anim.frames.push_back(gifwrite::pattern_frame(3, 2, 1));
    Frame last = gifwrite::pattern_frame(640, 480, 2);
    last.interlace = true;
    last.local_map = gifwrite::grey_ramp(256);
    anim.frames.push_back(last);
    files.push_back(write("interlaced-640x480.gif", anim));

    GifDescription flat;
    flat.screen_width = 3;
    flat.screen_height = 2;
    flat.global_map = gifwrite::grey_ramp(2);
    flat.frames.push_back(gifwrite::pattern_frame(3, 2, 3));
    const std::vector<uint8_t> whole = gifwrite::encode(flat);
    std::vector<uint8_t> bytes = whole;
    gifwrite::set_image_size(bytes, 0, 3, 0);
    files.push_back(write("size-3x0.gif", bytes));
    // A refused file takes the same path up to its refusal.
    files.push_back(write("cut.gif", std::vector<uint8_t>(whole.begin(), whole.end() - 4)));
    return files;
  }
};

// The set is not vacuous: computed by the host itself, in each rounding
// direction some of the sizes give another text than in the default one.
TEST_F(FloatEnvTest, TheSizesTextsChangeWithTheRoundingDirection) {
  for (const Environment &env : environments()) {
    if (!env.rounds_arithmetic) continue;
    std::string changes;
    for (const Size &s : kSizes) {
      if (s.height == 0) continue;
      restore_default();
      const std::string want = host_aspect_text(s.width, s.height);
      enter(env);
      const std::string got = host_aspect_text(s.width, s.height);
      restore_default();
      if (got != want) changes += " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " + want + "->" + got;
    }
    EXPECT_FALSE(changes.empty()) << "no size's text changes in " << env.name;
    std::printf("%s:%s\n", env.name, changes.c_str());
  }
}

TEST_F(FloatEnvTest, TranscriptsAreTheSameInEveryEnvironment) {
  const std::vector<std::string> files = sized_files();
  const int compared = expect_same_in_every_environment(files);
  EXPECT_EQ(compared, static_cast<int>(files.size() * environments().size()));
}

// A host of its own whose sink notes, at every call the module makes on it,
// whether the thread is in the host's environment: the sink is the host's
// code and must run in the environment the host chose.
struct EnvWatchingHost {
  loader_request request{};
  image_sink sink{};
  Control host_control;
  int calls = 0;
  std::vector<std::string> wrong;

  void observe(const char *call) {
    ++calls;
    const std::string change = control_change(host_control, read_control());
    if (!change.empty()) wrong.push_back(std::string(call) + ": " + change);
  }
  static EnvWatchingHost *of(void *p) { return static_cast<EnvWatchingHost *>(p); }

  EnvWatchingHost(const std::string &file) {
    request.host_context = this;
    request.file_name = file.c_str();
    request.begin_image = [](void *h, int32_t) -> image_sink * {
      of(h)->observe("begin_image");
      return &of(h)->sink;
    };
    request.end_image = [](void *h, image_sink *) { of(h)->observe("end_image"); };
    sink.sink_context = this;
    sink.finish = [](void *h, int32_t) -> int32_t {
      of(h)->observe("finish");
      return 0;
    };
    sink.set_dimensions = [](void *h, int32_t, int32_t) { of(h)->observe("set_dimensions"); };
    sink.set_parameter = [](void *h, int32_t, const char *) { of(h)->observe("set_parameter"); };
    sink.put_row = [](void *h, int32_t, const uint8_t *) { of(h)->observe("put_row"); };
    sink.set_palette_entry = [](void *h, int32_t, const uint8_t *) { of(h)->observe("set_palette_entry"); };
  }
};

TEST_F(FloatEnvTest, TheSinkRunsInTheHostsEnvironment) {
  std::vector<std::string> files = sized_files();
  for (const Environment &env : environments()) {
    for (const std::string &file : files) {
      SCOPED_TRACE(file + " in " + env.name);
      EnvWatchingHost host(file);
      enter(env);
      host.host_control = read_control();
      const int32_t activated = gif_server().activate(0, nullptr, &host.request, nullptr);
      const Control after = read_control();
      restore_default();
      EXPECT_EQ(activated, 0);
      EXPECT_EQ(control_change(host.host_control, after), "");
      EXPECT_TRUE(host.wrong.empty()) << host.wrong.size() << " calls, the first: " << host.wrong.front();
      if (host.request.result == 0) {
        EXPECT_GE(host.calls, 6);
      }
    }
  }
}

// The shared corpus, when it is present (as for corpus_test.cpp).
class FloatEnvCorpusTest : public FloatEnvTest {
 protected:
  void SetUp() override {
    FloatEnvTest::SetUp();
    if (const std::string missing = corpus_missing(); !missing.empty()) GTEST_SKIP() << missing;
  }
};

TEST_F(FloatEnvCorpusTest, TranscriptsAreTheSameInEveryEnvironment) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(corpus_dir(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".gif") files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  for (std::string &f : files) f = own_copy(f);
  ASSERT_FALSE(files.empty());
  const int compared = expect_same_in_every_environment(files);
  EXPECT_EQ(compared, static_cast<int>(files.size() * environments().size()));
}

}  // namespace
}  // namespace kalu7::testing
