// The checks of a module's file, its descriptor and its conformance, and the
// list of every check.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/module_handle.h"
#include "host/recording_sink.h"
#include "tools/gif_builder.h"
#include "validator/checks.h"
#include "validator/conformance.h"
#include "validator/module_exports.h"

namespace kalu7::validator {

using host::library_symbol;
using host::load_with_recording;
using host::LoadRecord;
using host::open_library;

std::string in_quotes(const std::string &s) { return "\"" + s + "\""; }

std::string plural(size_t n, const std::string &word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

void write_text(const std::string &name, const std::string &text) {
  std::FILE *f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return;  // the check goes on: this file is for a reader only
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

namespace {

bool is_terminator(const server_record &s) {
  return s.class_name == nullptr && s.server_name == nullptr && s.activate == nullptr && s.aux_info == nullptr;
}

constexpr int kMaxServers = 4096;

}  // namespace

Module open_module(const std::string &path, bool need_server) {
  Module m;
  std::string why;
  m.library = open_library(path, why);
  if (m.library == nullptr) {
    m.error = "the module does not load: " + why;
    return m;
  }
  m.descriptor = static_cast<const module_descriptor *>(library_symbol(m.library, HOST_MODULE_DESCRIPTOR_SYMBOL));
  if (m.descriptor == nullptr) {
    m.error = "the module has no " HOST_MODULE_DESCRIPTOR_SYMBOL " symbol";
    return m;
  }
  if (!need_server) return m;
  const module_descriptor *d = m.descriptor;
  if (d->header_1 != HOST_MODULE_HEADER_1 || d->header_2 != HOST_MODULE_HEADER_2 || d->header_3 != HOST_MODULE_HEADER_3 ||
      d->servers == nullptr) {
    m.error = "the descriptor is not usable";
    return m;
  }
  for (int i = 0; i < kMaxServers && !is_terminator(d->servers[i]); ++i) {
    const server_record &s = d->servers[i];
    if (s.class_name != nullptr && std::strcmp(s.class_name, HOST_CLASS_IMAGE_LOADER) == 0 && s.activate != nullptr) {
      m.server = &s;
      return m;
    }
  }
  m.error = "the module has no ImageLoader server";
  return m;
}

namespace {

// A name a host can show and compare: 1 to 255 printable ASCII characters.
std::string text_problem(const char *text) {
  size_t n = 0;
  for (; text[n] != '\0'; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    if (c < 0x20 || c > 0x7E) return "holds a byte 0x" + std::to_string(c) + " that is not printable ASCII";
    if (n >= 255) return "is longer than 255 characters";
  }
  return n == 0 ? "is empty" : "";
}

// A small GIF that every correct module loads, with a note of what it
// delivers for whoever keeps the check's folder.
void write_probe_gif(const std::string &name) {
  gifwrite::GifDescription gif;
  gif.screen_width = 5;
  gif.screen_height = 3;
  gif.global_map = gifwrite::grey_ramp(4);
  gif.frames.push_back(gifwrite::pattern_frame(5, 3, 1));
  gifwrite::write_file(name, gifwrite::encode(gif));
  conformance::Load load;
  load.file = name;
  load.accepted.push_back(conformance::delivered(gif));
  write_text(kExpectedFileName,
             conformance::expected_text("descriptor.tokens",
                                        "loads before make_token, after it and after drop_token give the same", {load}));
}

// ---- The checks -----------------------------------------------------------

Outcome check_file_loads(const std::string &path) {
  std::string why;
  void *library = open_library(path, why);
  if (library == nullptr) return fail(why);
  if (library_symbol(library, HOST_MODULE_DESCRIPTOR_SYMBOL) == nullptr) return fail(kNoDescriptor);
  return pass();
}

Outcome check_only_export(const std::string &path) {
  std::vector<std::string> names;
  std::string why;
  if (!read_exports(path, names, why)) return fail("cannot read its export table: " + why);
  std::sort(names.begin(), names.end());
  if (names == std::vector<std::string>{HOST_MODULE_DESCRIPTOR_SYMBOL}) return pass();
  if (names.empty()) return fail("it exports nothing");
  std::string list;
  for (size_t i = 0; i < names.size() && i < 8; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 8) list += " and " + std::to_string(names.size() - 8) + " more";
  Outcome o = fail("it exports " + plural(names.size(), "symbol") + ": " + list + "; only " HOST_MODULE_DESCRIPTOR_SYMBOL
                   " may be exported");
  o.expected = HOST_MODULE_DESCRIPTOR_SYMBOL;
  o.got = list;
  return o;
}

Outcome check_header(const std::string &path) {
  const Module m = open_module(path, false);
  if (!m.error.empty()) return fail(m.error);
  const module_descriptor *d = m.descriptor;
  if (d->header_1 == HOST_MODULE_HEADER_1 && d->header_2 == HOST_MODULE_HEADER_2 && d->header_3 == HOST_MODULE_HEADER_3) {
    return pass();
  }
  auto words = [](uint32_t a, uint32_t b, uint32_t c) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%08x %u 0x%x", static_cast<unsigned>(a), static_cast<unsigned>(b),
                  static_cast<unsigned>(c));
    return std::string(text);
  };
  Outcome o = fail("");
  o.expected = words(HOST_MODULE_HEADER_1, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3);
  o.got = words(d->header_1, d->header_2, d->header_3);
  o.detail = "header words " + *o.got + ", expected " + *o.expected;
  return o;
}

Outcome check_servers(const std::string &path) {
  const Module m = open_module(path, false);
  if (!m.error.empty()) return fail(m.error);
  const server_record *list = m.descriptor->servers;
  if (list == nullptr) return fail("the server list pointer is null");
  std::vector<std::string> loaders;
  int n = 0;
  for (;; ++n) {
    if (n == kMaxServers) return fail("the server list does not end within " + std::to_string(kMaxServers) + " entries");
    const server_record &s = list[n];
    if (is_terminator(s)) break;
    const std::string entry = "server " + std::to_string(n + 1);
    if (s.class_name == nullptr || s.server_name == nullptr || s.activate == nullptr) {
      return fail(entry + " has a null class name, name or activation function, but is not the all-null end");
    }
    if (std::string why = text_problem(s.class_name); !why.empty()) return fail(entry + "'s class name " + why);
    if (std::string why = text_problem(s.server_name); !why.empty()) return fail(entry + "'s name " + why);
    if (std::strcmp(s.class_name, HOST_CLASS_IMAGE_LOADER) == 0) loaders.push_back(s.server_name);
  }
  if (loaders.empty()) {
    return fail("no server of class \"" HOST_CLASS_IMAGE_LOADER "\" among " + plural(static_cast<size_t>(n), "server"));
  }
  return pass(plural(static_cast<size_t>(n), "server") + "; " HOST_CLASS_IMAGE_LOADER " " + in_quotes(loaders.front()));
}

// The descriptor and its server list as plain values, to see that nothing
// changed them.
std::string descriptor_snapshot(const module_descriptor *d) {
  std::ostringstream s;
  s << d->header_1 << ' ' << d->header_2 << ' ' << d->header_3 << ' ' << reinterpret_cast<const void *>(d->make_token)
    << ' ' << reinterpret_cast<const void *>(d->drop_token) << ' ' << d->servers;
  for (int i = 0; i < kMaxServers && !is_terminator(d->servers[i]); ++i) {
    const server_record &r = d->servers[i];
    s << '|' << r.class_name << '|' << r.server_name << '|' << reinterpret_cast<const void *>(r.activate) << '|'
      << r.aux_info;
  }
  return s.str();
}

Outcome check_tokens(const std::string &path) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  const module_descriptor *d = m.descriptor;
  if (d->make_token == nullptr || d->drop_token == nullptr) return fail("make_token or drop_token is a null pointer");
  write_probe_gif("probe.gif");
  const std::string before = descriptor_snapshot(d);
  const LoadRecord first = load_with_recording(*m.server, "probe.gif");
  void *token = d->make_token();
  void *second = d->make_token();
  if (token == nullptr || second == nullptr) return fail("make_token returned a null token");
  const LoadRecord with_tokens = load_with_recording(*m.server, "probe.gif");
  // A token, the same token twice, null and a value never issued: release
  // accepts any of them and changes nothing.
  d->drop_token(token);
  d->drop_token(second);
  d->drop_token(token);
  d->drop_token(nullptr);
  d->drop_token(reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A50u)));
  const LoadRecord after = load_with_recording(*m.server, "probe.gif");
  if (descriptor_snapshot(d) != before) return fail("the token functions changed the descriptor or its server list");
  if (first.result != 0 || !first.sink_requested) return fail("a plain 5 x 3 GIF was not loaded");
  if (with_tokens.transcript != first.transcript || with_tokens.result != first.result) {
    return fail("a load after make_token gives another transcript than before it");
  }
  if (after.transcript != first.transcript || after.result != first.result) {
    return fail("a load after drop_token gives another transcript than before it");
  }
  return pass();
}

Outcome check_case(const std::string &path, const conformance::Case &c) {
  const Module m = open_module(path, true);
  if (!m.error.empty()) return fail(m.error);
  // The files and what each must give, before any load: a load that crashes
  // or hangs leaves them behind all the same.
  const std::vector<conformance::Load> loads = c.prepare();
  write_text(kExpectedFileName, conformance::expected_text("load." + c.name, c.summary, loads));
  size_t matched = 0;
  for (const conformance::Load &load : loads) {
    conformance::LoadFailure failure;
    const std::string why = conformance::check_load(*m.server, load, &failure);
    if (!why.empty()) {
      Outcome o = fail(why);
      o.file = failure.file;
      if (!failure.difference.expected.empty()) o.expected = failure.difference.expected;
      if (!failure.difference.got.empty()) o.got = failure.difference.got;
      return o;
    }
    ++matched;
  }
  return pass(plural(matched, "load") + ", each as accepted");
}

}  // namespace

// ---- The list of checks ---------------------------------------------------

const std::vector<Check> &checks() {
  static const std::vector<Check> all = [] {
    std::vector<Check> list = {
        {"file.loads", Needs::kNothing, true, check_file_loads},
        {"file.only-export", Needs::kNothing, false, check_only_export},
        {"descriptor.header", Needs::kLoadedModule, true, check_header},
        {"descriptor.servers", Needs::kLoadedModule, true, check_servers},
        {"descriptor.tokens", Needs::kServer, true, check_tokens},
    };
    for (const conformance::Case &c : conformance::cases()) {
      list.push_back({"load." + c.name, Needs::kServer, true,
                      [&c](const std::string &module) { return check_case(module, c); }});
    }
    list.push_back({"resources.open-files", Needs::kServer, true, check_open_files});
    list.push_back({"resources.memory", Needs::kServer, true, check_memory});
    list.push_back({"threads.concurrent-loads", Needs::kServer, true, check_threads});
    return list;
  }();
  return all;
}

std::vector<std::string> prerequisites(Needs needs) {
  switch (needs) {
    case Needs::kNothing:
      return {};
    case Needs::kLoadedModule:
      return {"file.loads"};
    case Needs::kServer:
      return {"file.loads", "descriptor.header", "descriptor.servers"};
  }
  return {};
}

const Check *find_check(const std::string &name) {
  for (const Check &c : checks()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}


}  // namespace kalu7::validator
