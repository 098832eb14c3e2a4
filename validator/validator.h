// `kalu7_host validate`: checks any module of the image loader interface the
// way plug-in validators check theirs. It reads the module file's export
// table, loads the module, checks its descriptor, runs the conformance set,
// and checks resources and concurrent activations; each check that touches
// the module runs in its own child process with a time limit, so that a
// module that crashes or hangs fails that check and the run goes on.
//
// The parts: checks.h (the checks and what each needs), conformance.h (the
// conformance set's files and accepted answers), child_process.h (a check in
// a child process, its time limit and the watch on a hanging module),
// report.h (the text and JSON report) and validate_main.cpp (the options).
#ifndef KALU7_VALIDATOR_VALIDATOR_H
#define KALU7_VALIDATOR_VALIDATOR_H

namespace kalu7::validator {

// Runs the subcommand on the arguments after "validate"; `program` is
// argv[0]. Returns the exit status: 0 when every check passed, 1 when any
// failed, 2 for a usage error or a file that does not load as a module.
int validate_main(int argc, char **argv, const char *program);

}  // namespace kalu7::validator

#endif
