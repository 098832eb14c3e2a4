// The answers a conformance load may accept, how a load's record is held
// against them, and the text that tells a reader what each load expects.
#include "validator/conformance.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kalu7::validator::conformance {
namespace {

using gifwrite::GifDescription;
using gifwrite::LastImage;
using host::palette_line;
using host::row_line;

// Adds the quotes without escaping anything inside them.
std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// "%g" of width / height in single precision, as a loader computes it.
std::string aspect_text(int width, int height) {
  // Single-precision division followed by "%g", which gives six significant digits: 640 / 480
  // gives "1.33333". A height of 0 gives an infinity or a not-a-number, and `delivered` handles
  // that case apart.
  char text[64];
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  std::snprintf(text, sizeof text, "%g", static_cast<double>(aspect));
  return text;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Texts C libraries print for an infinity and for a not-a-number.
bool is_infinity_text(const std::string &s) { return lower(s) == "inf" || lower(s) == "infinity" || s == "1.#INF"; }
// Matches on a substring, so "nan", "-nan", "nan(ind)" and "-1.#IND" all pass.
bool is_nan_text(const std::string &s) {
  const std::string l = lower(s);
  return l.find("nan") != std::string::npos || l.find("#ind") != std::string::npos;
}

// Fills `d` (when given) and returns `why`: the one place a mismatch is made.
std::string differ(Difference *d, std::string why, std::string expected, std::string got) {
  // Both values are moved in, so the caller's strings are not needed afterwards.
  if (d != nullptr) *d = {std::move(expected), std::move(got)};
  return why;
}

// Compares a transcript with the expected lines. The line at `aspect_at`
// (when not npos) is checked by `aspect_ok` instead of by equality.
std::string compare_lines(const std::vector<std::string> &expected, const std::vector<std::string> &got, Difference *d,
                          size_t aspect_at = std::string::npos,
                          const std::function<bool(const std::string &)> &aspect_ok = nullptr) {
  // At `aspect_at` only this prefix must be equal; the text after it goes to `aspect_ok`.
  const std::string aspect_prefix = "set_parameter 1 ";
  // The lines both transcripts share are compared first, so the first unequal line is reported
  // before any difference in count. With 5 expected and 3 got, the first 3 being equal, the result
  // names the 4th expected line as the first missing one.
  const size_t n = std::min(expected.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    bool same = expected[i] == got[i];
    // Without a rule the aspect line is compared by equality like every other line.
    if (i == aspect_at && aspect_ok) {
      same = got[i].compare(0, aspect_prefix.size(), aspect_prefix) == 0 && aspect_ok(got[i].substr(aspect_prefix.size()));
    }
    if (!same) {
      return differ(d, "sink call " + std::to_string(i + 1) + ": expected " + quoted(expected[i]) + ", got " + quoted(got[i]),
                    expected[i], got[i]);
    }
  }
  if (got.size() < expected.size()) {
    return differ(d,
                  std::to_string(got.size()) + " sink calls where " + std::to_string(expected.size()) +
                      " were expected; the first missing is " + quoted(expected[got.size()]),
                  expected[got.size()], "");
  }
  if (got.size() > expected.size()) {
    return differ(d,
                  std::to_string(got.size()) + " sink calls where " + std::to_string(expected.size()) +
                      " were expected; the first extra one is " + quoted(got[expected.size()]),
                  "", got[expected.size()]);
  }
  return "";
}

// What must hold after any load, whatever the outcome.
std::string basic_mismatch(const LoadRecord &r, Difference *d) {
  // Checked before anything else, so a failed activation is reported instead of the sink calls
  // that follow from it.
  if (r.activate_return != 0) {
    return differ(d, "the activation returned " + std::to_string(r.activate_return) + ", not 0", "activation returns 0",
                  "activation returns " + std::to_string(r.activate_return));
  }
  // Only the first out-of-order call is reported.
  if (!r.violations.empty()) return differ(d, "sink calls out of order: " + r.violations.front(), "", r.violations.front());
  return "";
}

// 1 gives "1 sink call"; 0 and 2 give "0 sink calls" and "2 sink calls".
std::string count_text(size_t n, const char *what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// The transcript lines of a delivered image, up to the rows.
std::vector<std::string> head_lines(const LastImage &image, const std::string &aspect, bool with_palette) {
  // The aspect line is always at index 2; `compare_lines` is given that index.
  std::vector<std::string> lines = {"begin_image " + std::to_string(IMAGE_TYPE_PALETTE_8),
                                    "set_dimensions " + std::to_string(image.width) + " " + std::to_string(image.height),
                                    "set_parameter 1 " + aspect};
  // At most 256 entries are listed, however large the image's map is.
  const size_t entries = std::min<size_t>(image.map.size(), 256);
  if (with_palette) {
    lines.push_back("set_parameter 2 " + std::to_string(entries));
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t rgb[3] = {image.map[i].r, image.map[i].g, image.map[i].b};
      lines.push_back(palette_line(static_cast<int32_t>(i), rgb));
    }
  }
  return lines;
}

std::vector<std::string> tail_lines(const LastImage &image) {
  std::vector<std::string> lines;
  for (size_t y = 0; y < image.rows.size(); ++y) {
    lines.push_back(row_line(static_cast<int32_t>(y), image.rows[y].data(), image.rows[y].size()));
  }
  lines.push_back("finish " + std::to_string(IMAGE_FINISH_OK));
  lines.push_back("end_image");
  return lines;
}

// A null rule means the text must equal the expected one exactly. A height of 0 with a width of 0
// gives 0 / 0, a not-a-number; with any other width it gives an infinity.
std::function<bool(const std::string &)> aspect_rule(const LastImage &image) {
  if (image.height != 0) return nullptr;
  if (image.width == 0) return is_nan_text;
  return is_infinity_text;
}

// The aspect line of an image whose text is any a C library may print.
std::string open_aspect(const LastImage &image) {
  return image.width == 0 ? "<any text of a not-a-number>" : "<any text of an infinity>";
}

std::string rows_mismatch(const LastImage &image, const LoadRecord &r, Difference *d) {
  // A different number of rows already shows in the transcript comparison, which runs before this
  // one.
  if (r.rows.size() != image.rows.size()) return "";  // the transcript comparison says it better
  for (size_t y = 0; y < image.rows.size(); ++y) {
    if (r.rows[y] != image.rows[y]) {
      size_t x = 0;
      while (x < r.rows[y].size() && x < image.rows[y].size() && r.rows[y][x] == image.rows[y][x]) ++x;
      auto byte = [&](const std::vector<uint8_t> &row) {
        return x < row.size() ? "row " + std::to_string(y) + " byte " + std::to_string(x) + " = " + std::to_string(row[x])
                              : "row " + std::to_string(y) + " of " + std::to_string(row.size()) + " bytes";
      };
      return differ(d, "row " + std::to_string(y) + " differs at byte " + std::to_string(x), byte(image.rows[y]),
                    byte(r.rows[y]));
    }
  }
  return "";
}

std::string result_mismatch(const LoadRecord &r, int32_t expected, Difference *d) {
  // The expected value is the one the host's finish was set to return.
  if (r.result == expected) return "";
  return differ(d, "result " + std::to_string(r.result) + " where finish returned " + std::to_string(expected),
                "result " + std::to_string(expected), "result " + std::to_string(r.result));
}

}  // namespace

// Every outcome's check runs through its `test`.
std::string Outcome::mismatch(const LoadRecord &r, Difference *difference) const { return test(r, difference); }

Outcome delivered(const LastImage &image, int32_t finish_result, const std::string &aspect) {
  Outcome o;
  o.label = "delivered " + std::to_string(image.width) + " x " + std::to_string(image.height);
  o.result = "result " + std::to_string(finish_result);
  // The aspect is checked exactly when one is given or the height is non-zero. Otherwise the "?"
  // placeholder at index 2 is never compared by equality, because `aspect_rule` then gives a
  // non-null rule.
  const bool exact_aspect = !aspect.empty() || image.height != 0;
  std::vector<std::string> expected =
      head_lines(image, exact_aspect ? (aspect.empty() ? aspect_text(image.width, image.height) : aspect) : "?", true);
  const std::vector<std::string> tail = tail_lines(image);
  expected.insert(expected.end(), tail.begin(), tail.end());
  o.transcript = expected;
  // Only the reader's transcript shows the open text; `expected` keeps the placeholder.
  if (!exact_aspect) o.transcript[2] = "set_parameter 1 " + open_aspect(image);
  // The check captures copies, so the outcome can outlive `image`. The checks run in order, and
  // the first that fails is the one reported: basic rules, refusal, transcript, rows, result.
  o.test = [image, finish_result, expected, exact_aspect](const LoadRecord &r, Difference *d) -> std::string {
    if (std::string why = basic_mismatch(r, d); !why.empty()) return why;
    // No sink asked for means the module refused a file that must load.
    if (!r.sink_requested) {
      return differ(d, "refused (result " + std::to_string(r.result) + ") a file that must load",
                    "delivered " + std::to_string(image.width) + " x " + std::to_string(image.height),
                    "refused, result " + std::to_string(r.result));
    }
    if (std::string why = compare_lines(expected, r.transcript, d, 2, exact_aspect ? nullptr : aspect_rule(image));
        !why.empty()) {
      return why;
    }
    if (std::string why = rows_mismatch(image, r, d); !why.empty()) return why;
    return result_mismatch(r, finish_result, d);
  };
  return o;
}

Outcome delivered(const GifDescription &gif, int32_t finish_result) {
  return delivered(gifwrite::last_image(gif), finish_result);
}

// The expected lines have no palette lines. The record's palette lines are taken out and only
// counted, so any colours and any count pass, provided the size text agrees with the count.
Outcome delivered_with_any_palette(const LastImage &image) {
  Outcome o;
  o.label = "delivered with a palette of its own";
  o.result = "result 0";
  std::vector<std::string> expected = head_lines(image, aspect_text(image.width, image.height), false);
  const std::vector<std::string> tail = tail_lines(image);
  o.transcript = expected;
  o.transcript.push_back("set_parameter 2 <N, any number of entries>");
  o.transcript.push_back("<N set_palette_entry calls, any colours>");
  o.transcript.insert(o.transcript.end(), tail.begin(), tail.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  o.test = [image, expected](const LoadRecord &r, Difference *d) -> std::string {
    if (std::string why = basic_mismatch(r, d); !why.empty()) return why;
    if (!r.sink_requested) return differ(d, "refused", "delivered", "refused, result " + std::to_string(r.result));
    // Take the palette out and check it on its own: as many entries as the
    // palette-size text says.
    std::vector<std::string> rest;
    size_t entries = 0;
    for (const std::string &line : r.transcript) {
      // Palette entry calls are counted; the size line is dropped; every other line is kept for
      // the comparison.
      if (line.rfind("set_palette_entry ", 0) == 0) {
        ++entries;
      } else if (line.rfind("set_parameter 2 ", 0) != 0) {
        rest.push_back(line);
      }
    }
    // A size text of "4" with four entry calls passes; "4" with three fails.
    if (r.palette_size != std::to_string(entries)) {
      return differ(d, "palette size text " + quoted(r.palette_size) + " with " + count_text(entries, "palette entry call"),
                    "palette size " + std::to_string(entries), "palette size " + r.palette_size);
    }
    // The aspect is exact unless the height is 0, as in `delivered` with no text given.
    if (std::string why = compare_lines(expected, rest, d, 2, aspect_rule(image)); !why.empty()) return why;
    if (std::string why = rows_mismatch(image, r, d); !why.empty()) return why;
    return result_mismatch(r, 0, d);
  };
  return o;
}

// A refusal must ask for no sink and return LOADER_RESULT_REFUSED, which the texts call 1.
Outcome refused() {
  Outcome o;
  o.label = "refused";
  o.result = "result 1, no sink asked for";
  o.test = [](const LoadRecord &r, Difference *d) -> std::string {
    if (std::string why = basic_mismatch(r, d); !why.empty()) return why;
    if (r.sink_requested) {
      const std::string got = "a sink was asked for (result " + std::to_string(r.result) + ", " +
                              count_text(r.transcript.size(), "sink call") + ")";
      return differ(d, got + " where the file must be refused", "refused", got);
    }
    if (r.result != LOADER_RESULT_REFUSED) {
      return differ(d, "result " + std::to_string(r.result) + " for a refused file, not 1", "result 1",
                    "result " + std::to_string(r.result));
    }
    return "";
  };
  return o;
}

Outcome no_sink_delivered() {
  Outcome o;
  o.label = "nothing delivered without a sink";
  o.result = "any result but 0";
  const std::string begin = "begin_image " + std::to_string(IMAGE_TYPE_PALETTE_8);
  o.transcript = {begin, "<nothing more, or: end_image <null>>"};
  o.test = [begin](const LoadRecord &r, Difference *d) -> std::string {
    if (std::string why = basic_mismatch(r, d); !why.empty()) return why;
    // Exactly two transcripts pass: begin_image alone, or begin_image followed by ending the null
    // sink.
    const bool ok = r.transcript == std::vector<std::string>{begin} ||
                    r.transcript == std::vector<std::string>{begin, "end_image <null>"};
    if (!ok) {
      // With more than one line, the second line is named as where the module went on.
      if (r.transcript.size() > 1) {
        return differ(d, "after a null sink the module went on with " + quoted(r.transcript[1]), "end_image <null>",
                      r.transcript[1]);
      }
      return differ(d, "no sink was asked for", begin, "");
    }
    // Refusing the sink is not enough; the result must also say the load failed.
    if (r.result == 0) {
      return differ(d, "result 0 (loaded) although nothing could be delivered", "a result other than 0", "result 0");
    }
    return "";
  };
  return o;
}

namespace {

// How the host treats a load, in words: "" for a plain load.
std::string host_terms(const Load &load) {
  // With no sink and finish set to 7, this gives " (the host gives no sink) (finish returns 7)".
  std::string what;
  if (load.options.refuse_sink) what += " (the host gives no sink)";
  if (load.options.finish_result != 0) what += " (finish returns " + std::to_string(load.options.finish_result) + ")";
  return what;
}

}  // namespace

std::string check_load(const server_record &server, const Load &load, LoadFailure *failure) {
  // The file is loaded once; the record is then tested against each accepted answer in turn, and
  // the first match returns "".
  const LoadRecord r = host::load_with_recording(server, load.file, load.options);
  std::string why;
  Difference difference;
  for (const Outcome &o : load.accepted) {
    // Each answer overwrites `difference`, so with a single answer it holds that answer's
    // difference.
    const std::string m = o.mismatch(r, &difference);
    if (m.empty()) return "";
    if (load.accepted.size() == 1) {
      why = m;
    } else {
      // With several answers, every reason is kept as "not LABEL: why", joined by "; ".
      why += (why.empty() ? "" : "; ") + ("not " + o.label + ": " + m);
    }
  }
  if (load.accepted.size() > 1) {
    // No one difference stands for all the answers: their names against
    // what the module did.
    difference.expected.clear();
    // The answer labels joined by " or ", such as "refused or delivered 3 x 2".
    for (const Outcome &o : load.accepted) difference.expected += (difference.expected.empty() ? "" : " or ") + o.label;
    difference.got = host::summary_line(load.file, r);
  }
  if (failure != nullptr) *failure = {load.file, difference};
  return quoted(load.file) + host_terms(load) + ": " + why;
}

// `prepare` writes the case's files into the current folder before any load. The loop stops at the
// first failing load, so `matched` counts the loads before it, and `failure` is filled only by
// that failing load.
std::string run_case(const server_record &server, const Case &c, size_t *loads_checked, LoadFailure *failure) {
  size_t matched = 0;
  std::string why;
  for (const Load &load : c.prepare()) {
    why = check_load(server, load, failure);
    if (!why.empty()) break;
    ++matched;
  }
  if (loads_checked != nullptr) *loads_checked = matched;
  return why;
}

std::string expected_text(const std::string &check, const std::string &summary, const std::vector<Load> &loads) {
  // The header tells how to repeat each load by hand; each file follows with every accepted answer
  // and its transcript indented by two spaces, as the trace prints it.
  std::string text = "# " + check + ": " + summary +
                     "\n"
                     "# Each load of the check: the file, then every answer a correct module may give\n"
                     "# (any one of them) with its sink calls. Load a file by hand from this folder with\n"
                     "#   kalu7_host --module MODULE_FILE --trace FILE\n"
                     "# which prints the sink calls in the same words, each line indented by two spaces.\n"
                     "# The host program gives a sink and finish returns 0; a load that asks otherwise\n"
                     "# says so beside its file.\n";
  for (const Load &load : loads) {
    text += "\nfile " + quoted(load.file) + host_terms(load) + "\n";
    for (const Outcome &o : load.accepted) {
      text += "answer: " + o.label + ", " + o.result + "\n";
      for (const std::string &line : o.transcript) text += "  " + line + "\n";
    }
  }
  return text;
}

}  // namespace kalu7::validator::conformance
