// bare_module.cc: a plug-in that exports nothing, loaded by the tests in
// place of a parser or skill module to check what a run does without them.
extern "C" int bare_module_marker() { return 0; }
